#!/usr/bin/env bash
# One end-to-end case of the setup program in its real window:
#   run-case.sh CASE
# with SETUP_BINARY, MEDIA_DIR, E2E_OUT, E2E_PIXELS, E2E_WM_READY, E2E_HOLD_LIBRARY,
# E2E_FORM_LAYOUT and E2E_SOURCE in the environment. Exit 77 skips. Every
# program the case starts runs in the case's own home and freedesktop
# folders; with E2E_CALLER_HOME (a folder the case may empty) the case runs
# with that as the caller's HOME and fails if anything appears in it.
#   run-case.sh --list
# prints the CTest runs of the cases below, one a line: the test's name, the
# case, PREFIX_LAYOUT and FONT_SET (tests/e2e/CMakeLists.txt registers them).
#
# Every state a case reaches is read back from the screen: the group box's
# caption and the edit's text by OCR, the progress bars by their strokes, the
# buttons shown by their captions, and a hidden button must leave the green
# untouched.
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/e2e-lib.sh"

# The cases, each with the runs it has besides its own (e2e.CASE), and each
# the function case_CASE below:
#   wine     once more in a prefix of Wine's size and shape (e2e.CASE.wine):
#            the cases whose course depends on the prefix; the others look at
#            the window alone
#   dejavu   on a desktop whose fontconfig lists only DejaVu, the default of
#            minimal desktops (e2e.CASE.dejavu): the cases that reach every
#            state and every text, for the faces the window carries
#   nofonts  on a desktop with no fonts at all (e2e.CASE.nofonts)
CASES=(
  "start_state          wine dejavu"
  "fresh_install        wine"
  "existing_directory   wine"
  "cancel_at_start      wine"
  "full_run             wine dejavu nofonts"
  "missing_update       wine dejavu nofonts"
  "error_boxes          wine dejavu"
  "two_spellings        wine"
  "no_programs_folder   wine dejavu"
  "localized_medium"
  "forward_slash"
  "long_path_dialogs    dejavu"
  "dpi_96               dejavu"
  "dpi_120"
  "dpi_144_screen"
  "dpi_144_xft"
  "dpi_192_xft          dejavu"
  "small_screen_192     dejavu"
  "dialog_frame_fluxbox"
  "no_display"
  "their_home"
  "screen_reader_install"
  "screen_reader_disabled"
  "screen_reader_no_at_bridge"
  "screen_reader_dead_bus"
  "orca_reference_window"
  "orca_keyboard_install"
  "orca_keyboard_install_fast"
  "orca_refused_path"
  "orca_late_accessibility"
)

# The steps of the cases (expect_ready_window, install_into_new, ...).
. "$HERE/e2e-steps.sh"

# setup where no window can be shown: one line on standard error that says
# so and why, a failure exit code, and nothing written to the prefix.
#   expect_no_window DISPLAY_VALUE REASON
expect_no_window() {
  local code=0 output
  output=$(cd "$MEDIUM" && env -u DISPLAY ${1:+DISPLAY="$1"} WINEPREFIX="$PREFIX" ./setup 2>&1 >/dev/null) || code=$?
  [ "$code" -ne 0 ] || fail "setup without a display ended with exit code 0"
  [ "$(wc -l <<<"$output")" -eq 1 ] || fail "setup without a display said more than one line: $output"
  [[ "$output" == "setup needs a graphical desktop: "*"$2"* ]] ||
    fail "setup without a display said \"$output\", not that it needs a graphical desktop because $2"
  [ "$(cd "$MEDIUM" && find . -mindepth 1 | sort)" = "$MEDIUM_AT_START" ] || fail "the medium changed"
}


# Focus starts in the edit with its text selected; Tab visits Install and
# Cancel and comes back to the edit, never to the hidden OK; typing replaces
# the whole proposal; Escape and Return in the edit do nothing. The edit
# shows its text while typing and after Tab and Shift+Tab.
case_start_state() {
  start_display; start_window_manager; prepare_medium; start_setup
  expect_ready_window 'C:\Kestu'
  keys Escape Return
  type_text 'C:\Typed'
  expect_window "typed" caption "$ENTER_CAPTION" edit 'C:\Typed' buttons Button1 Button2
  keys Tab
  expect_window "after-tab" caption "$ENTER_CAPTION" edit 'C:\Typed' buttons Button1 Button2
  keys Tab Tab
  expect_window "tabbed-round" caption "$ENTER_CAPTION" selected 'C:\Typed' buttons Button1 Button2
  type_text 'C:\Cycled'
  keys Tab shift+Tab
  expect_window "after-shift-tab" caption "$ENTER_CAPTION" selected 'C:\Cycled' buttons Button1 Button2
  keys Tab space
  install_into_new 'C:\Cycled' Return
  keys n
  release_final_repaint
  wait_for "Merge.bat" test -e "$DRIVE_C/Cycled/Merge.bat"
  expect_no_path "$DRIVE_C/Kestu"
  expect_no_path "$DRIVE_C/Typed"
  expect_installed_into Cycled 'C:\Cycled'
  expect_no_path "$DESKTOP_FOLDER/Calendar.lnk"
  expect_finished_window "$(installed_caption 'C:\Cycled')" "$ADVICE_START_MENU"
  # Install and Cancel are gone: Tab finds OK.
  keys Tab space
  expect_exit_code 0
}

# A fresh directory, Install pressed from the keyboard: the information
# dialog closed by its close box, the desktop question answered Yes by its
# mnemonic.
case_fresh_install() {
  start_display; start_window_manager; prepare_medium; start_setup
  expect_ready_window 'C:\Kestu'
  tab_to_install 'C:\Kestu'
  keys Return
  wait_dialog "$INFORMATION_TITLE"
  screenshot "information"
  click_close_box "$DIALOG"
  follow_transfer 'C:\Kestu'
  wait_dialog "$CONFIRM_TITLE"
  screenshot "confirm"
  keys alt+y
  release_final_repaint
  expect_whole_install_with_desktop_icon
  click_close_box "$MAIN_WINDOW"
  expect_exit_code 0
}

# An existing directory: No leaves it untouched and the window ready again;
# a click at the end of the edit places the cursor there, so typing appends.
case_existing_directory() {
  start_display; start_window_manager; prepare_medium
  mkdir -p "$DRIVE_C/Existing"
  start_setup
  type_text 'C:\Existing'
  keys Tab Return
  wait_dialog "$CONFIRM_TITLE"
  screenshot "confirm"
  keys Escape
  wait_main_window_focus
  expect_window "declined" caption "$ENTER_CAPTION" edit 'C:\Existing' buttons Button1 Button2
  expect_no_path "$DRIVE_C/Existing/merge"
  expect_no_path "$DRIVE_C/Existing/Merge.bat"
  click_edit_end
  type_text '2'
  expect_window "appended" caption "$ENTER_CAPTION" edit 'C:\Existing2' buttons Button1 Button2
  click_control Button1
  install_into_new 'C:\Existing2' Escape
  keys Return
  release_final_repaint
  wait_for "Merge.bat" test -e "$DRIVE_C/Existing2/Merge.bat"
  expect_installed_into Existing2 'C:\Existing2'
  expect_no_path "$DRIVE_C/Existing/merge"
  expect_finished_window "$(installed_caption 'C:\Existing2')" "$(advice_after_yes)"
  keys Tab Return
  expect_exit_code 0
}

# Leaving at once, by Cancel or by the close box: exit code 0 and nothing
# but the program group folder on disk.
case_cancel_at_start() {
  start_display; start_window_manager; prepare_medium; start_setup
  expect_ready_window 'C:\Kestu'
  tab_to_install 'C:\Kestu'
  click_control Button2
  expect_exit_code 0
  expect_untouched_drive
  start_setup
  expect_ready_window 'C:\Kestu' "second-start"
  click_close_box "$MAIN_WINDOW"
  expect_exit_code 0
  expect_untouched_drive
}

# The whole run from a fresh prefix, centred with its frame: Return takes
# the default answers (OK, then Yes to the desktop icon), and OK ends the
# program. Its pictures are the README's.
case_full_run() {
  start_display; start_window_manager; prepare_medium; start_setup
  mkdir -p "$README_PICTURES"
  expect_centred "the installer window" "$MAIN_WINDOW"
  expect_ready_window 'C:\Kestu'
  "$IMPORT" -window "$MAIN_WINDOW" -frame "$README_PICTURES/window-start.png"
  type_text 'C:\Kes'
  expect_window "typing" caption "$ENTER_CAPTION" edit 'C:\Kes' buttons Button1 Button2
  "$IMPORT" -window "$MAIN_WINDOW" -frame "$README_PICTURES/window-typing.png"
  type_text 'tu'
  click_control Button1
  wait_dialog "$INFORMATION_TITLE"
  expect_centred "the information dialog" "$DIALOG"
  keys Return
  TRANSFER_PICTURE="$README_PICTURES/window-progress.png" follow_transfer 'C:\Kestu'
  wait_dialog "$CONFIRM_TITLE"
  expect_centred "the desktop question" "$DIALOG"
  screenshot "desktop-question"
  keys Return
  release_final_repaint
  expect_whole_install_with_desktop_icon
  "$IMPORT" -window "$MAIN_WINDOW" -frame "$README_PICTURES/window-finished.png"
  click_control Button3
  expect_exit_code 0
}

# An earlier installation, and a medium that lacks one of its files: the copy
# fails, the old file stays, and the window reports the missing update.
case_missing_update() {
  start_display; start_window_manager; prepare_medium
  mkdir -p "$DRIVE_C/Kestu"
  printf 'an older read-me\r\n' > "$DRIVE_C/Kestu/read_me.txt"
  rm "$MEDIUM/read_me.txt"
  start_setup
  expect_ready_window 'C:\Kestu'
  tab_to_install 'C:\Kestu'
  keys space
  install_into_existing 'C:\Kestu'
  release_final_repaint
  wait_for "Merge.bat" test -e "$DRIVE_C/Kestu/Merge.bat"
  printf 'an older read-me\r\n' | cmp -s - "$DRIVE_C/Kestu/read_me.txt" || fail "the older read-me was not kept"
  expect_path "$LINK_FOLDER/Read_me.lnk"
  expect_finished_window "$(window_text MISSING_UPDATES_CAPTION read_me.txt)" "$MAY_RUN_REPORT"
  click_control Button3
  expect_exit_code 0
}

# Failures shown as real message boxes: a directory that cannot be made, in
# an error dialog; a read-only Merge.bat, in the exception box titled by the
# program's name. Install stays; a press then reads the advice left in the
# edit, which is no directory and is refused; the directory typed again
# starts a new run.
case_error_boxes() {
  start_display; start_window_manager; prepare_medium
  mkdir -p "$DRIVE_C/Kestu"
  printf 'kept\r\n' > "$DRIVE_C/Kestu/Merge.bat"
  chmod a-w "$DRIVE_C/Kestu/Merge.bat"
  start_setup
  type_text 'C:\missing\Kestu'
  expect_window "typed" caption "$ENTER_CAPTION" edit 'C:\missing\Kestu' buttons Button1 Button2
  click_control Button1
  wait_dialog "$ERROR_TITLE"
  screenshot "error"
  keys Return
  wait_main_window_focus
  expect_window "after-error" caption "$ENTER_CAPTION" edit 'C:\missing\Kestu' buttons Button1 Button2
  expect_no_path "$DRIVE_C/missing"
  install_again_into_kestu
  wait_dialog "$EXCEPTION_TITLE"
  screenshot "exception"
  keys Return
  wait_main_window_focus
  # The texts of the finished run are shown, and Install is left for another try.
  expect_window "after-exception" caption "$(installed_caption 'C:\Kestu')" edit "$ADVICE_START_MENU" buttons Button1
  printf 'kept\r\n' | cmp -s - "$DRIVE_C/Kestu/Merge.bat" || fail "the read-only Merge.bat changed"
  chmod u+w "$DRIVE_C/Kestu/Merge.bat"
  # The edit holds the advice now, and a press of Install reads it: no full
  # path, refused before anything is made in the current folder, the medium.
  links_before=$(cd "$LINK_FOLDER" && md5sum ./*.lnk)
  click_control Button1
  wait_dialog "$ERROR_TITLE"
  screenshot "advice-refused"
  keys Return
  wait_main_window_focus
  expect_window "advice-refused" caption "$(installed_caption 'C:\Kestu')" edit "$ADVICE_START_MENU" buttons Button1 Button2
  [ "$(cd "$MEDIUM" && find . -mindepth 1 | sort)" = "$MEDIUM_AT_START" ] || fail "the medium changed"
  [ "$(cd "$LINK_FOLDER" && md5sum ./*.lnk)" = "$links_before" ] || fail "the Start-menu shortcuts changed"
  # The directory typed again: a new run.
  install_again_into_kestu
  release_final_repaint
  wait_for "Merge.bat to be written" grep -q merge "$DRIVE_C/Kestu/Merge.bat"
  printf 'xcopy /y/I a:\\*.dat C:\\Kestu\\merge\r\n' | cmp -s - "$DRIVE_C/Kestu/Merge.bat" ||
    fail "Merge.bat does not hold its one line"
  expect_no_path "$MEDIUM/${ADVICE_START_MENU%.}"
  expect_finished_window "$(installed_caption 'C:\Kestu')" "$ADVICE_START_MENU"
  click_control Button3
  expect_exit_code 0
}

# The target in two spellings on the host, Kestu and KESTU, the user's
# calendar in the first: the copy goes there, and the calendar stays.
case_two_spellings() {
  start_display; start_window_manager; prepare_medium
  mkdir -p "$DRIVE_C/Kestu" "$DRIVE_C/KESTU"
  printf 'my reminders\r\n' > "$DRIVE_C/Kestu/calendar.dat"
  start_setup
  tab_to_install 'C:\Kestu'
  keys Return
  install_into_existing 'C:\Kestu'
  release_final_repaint
  wait_for "Merge.bat" test -e "$DRIVE_C/Kestu/Merge.bat"
  printf 'my reminders\r\n' | cmp -s - "$DRIVE_C/Kestu/calendar.dat" || fail "the user's calendar was overwritten"
  [ -z "$(ls -A "$DRIVE_C/KESTU")" ] || fail "KESTU holds: $(ls -A "$DRIVE_C/KESTU")"
  cmp -s "$MEDIUM/calendar.exe" "$DRIVE_C/Kestu/calendar.exe" || fail "calendar.exe was not copied into Kestu"
  expect_finished_window "$(installed_caption 'C:\Kestu')" "$ADVICE_START_MENU"
  click_control Button3
  expect_exit_code 0
}

# No Programs folder where the registry names it: no Start-menu shortcut
# can be saved, and the advice names only the desktop icon that was, or,
# where there is no desktop folder either, where Calendar is.
case_no_programs_folder() {
  start_display; start_window_manager; prepare_medium; start_setup
  rm -rf "$(dirname "$LINK_FOLDER")"
  tab_to_install 'C:\Kestu'
  keys Return
  install_into_new 'C:\Kestu' Return
  keys y
  release_final_repaint
  wait_for "Merge.bat" test -e "$DRIVE_C/Kestu/Merge.bat"
  expect_no_path "$LINK_FOLDER"
  expect_desktop_link
  if [ "$HAS_DESKTOP" = 1 ]; then advice=$ADVICE_ICON
  else advice=$(window_text ADVICE_NO_SHORTCUT 'C:\Kestu'); fi
  expect_finished_window "$(installed_caption 'C:\Kestu')" "$advice"
  click_control Button3
  expect_exit_code 0
}

# The medium unpacked into a localized Downloads folder, whose name has no
# form in the ANSI code page, with another program and read-me above it:
# the files installed are the medium's.
case_localized_medium() {
  start_display; start_window_manager; prepare_medium
  downloads="$CASE_DIR/Загрузки"
  mkdir -p "$downloads"
  mv "$MEDIUM" "$downloads/Kestu CD"
  MEDIUM="$downloads/Kestu CD"
  for decoy in "$downloads" "$CASE_DIR"; do
    printf 'MZ not the calendar\r\n' > "$decoy/calendar.exe"
    printf 'not the read-me\r\n' > "$decoy/read_me.txt"
  done
  start_setup
  expect_ready_window 'C:\Kestu'
  tab_to_install 'C:\Kestu'
  keys Return
  install_into_new 'C:\Kestu' Return
  keys n
  release_final_repaint
  wait_for "Merge.bat" test -e "$DRIVE_C/Kestu/Merge.bat"
  expect_installed_into Kestu 'C:\Kestu'
  expect_finished_window "$(installed_caption 'C:\Kestu')" "$ADVICE_START_MENU"
  click_control Button3
  expect_exit_code 0
}

# A directory typed with forward slashes is a full path, as in Windows;
# the window shows it as typed, and Merge.bat names it with backslashes,
# which xcopy reads as a path rather than a switch.
case_forward_slash() {
  start_display; start_window_manager; prepare_medium; start_setup
  expect_ready_window 'C:\Kestu'
  type_text 'C:/Kestu6'
  # Read with the focus on Install: OCR takes the edit's cursor after ":/" for more letters.
  tab_to_install 'C:/Kestu6'
  keys Return
  install_into_new 'C:/Kestu6' Return
  keys n
  release_final_repaint
  wait_for "Merge.bat" test -e "$DRIVE_C/Kestu6/Merge.bat"
  expect_installed_into Kestu6 'C:\Kestu6'
  expect_finished_window "$(installed_caption 'C:/Kestu6')" "$ADVICE_START_MENU"
  click_control Button3
  expect_exit_code 0
}

# Paths of 300 and 3,000 characters without a blank give an error dialog,
# and the longest the installer takes (146 characters), existing, the
# question whether to use it:
# each dialog wraps its text, fits a small screen with its frame, and
# closes when its button is clicked. The window is ready again afterwards.
case_long_path_dialogs() {
  start_display 800x600; start_window_manager; prepare_medium
  existing="C:\\$(repeat m 143)"
  mkdir -p "$DRIVE_C/$(repeat m 143)"
  start_setup
  tab_to_install 'C:\Kestu'
  expect_long_path_dialog "C:\\$(repeat a 297)" "$ERROR_TITLE" 1 1
  expect_long_path_dialog "C:\\$(repeat k 2997)" "$ERROR_TITLE" 1 1
  expect_long_path_dialog "$existing" "$CONFIRM_TITLE" 2 2
  expect_no_path "$DRIVE_C/$(repeat m 143)/merge"
  expect_window "ready-again" caption "$ENTER_CAPTION" buttons Button1 Button2
  click_control Button2
  expect_exit_code 0
}

# The scale follows the desktop: the screen's resolution rounded to a whole
# number, or Xft.dpi where the desktop sets it. At 96, 120, 144 and 192 dpi
# the progress bars grow at each repaint and stay whole within the edit,
# and the finished window reads whole.
case_dpi_96() {
  expect_scaled_window 1024x768 96 "" 498 217
  install_with_defaults
}
case_dpi_120() {
  # The layout's own resolution: the client area as designed, on any screen size.
  expect_scaled_window 1280x1024 120 "" 622 271
  install_with_defaults
  stop_display
  expect_scaled_window 1024x768 120 "" 622 271
  click_control Button2
  expect_exit_code 0
}
case_dpi_144_screen() {
  expect_scaled_window 1280x1024 144 "" 746 325
  install_with_defaults
}
case_dpi_144_xft() {
  expect_scaled_window 1024x768 96 144 746 325
  click_control Button2
  expect_exit_code 0
}
case_dpi_192_xft() {
  # Twice the size of a 96 dpi screen, read back through a whole run.
  expect_scaled_window 1280x1024 96 192 995 434
  install_with_defaults
}

# A screen narrower than the window at the desktop's scale (995 pixels at
# Xft.dpi 192): the window is scaled down to fit it with its frame, every
# button and the close box on the screen, the texts whole; a whole run
# reads back at that scale, and the close box ends the program.
case_small_screen_192() {
  start_display 800x600 96 192; start_window_manager; prepare_medium; start_setup
  read_geometry "$MAIN_WINDOW"
  [ $((CLIENT_WIDTH + FRAME_LEFT + FRAME_RIGHT)) -eq "$SCREEN_WIDTH" ] ||
    fail "the window is ${CLIENT_WIDTH} pixels wide with a frame of $((FRAME_LEFT + FRAME_RIGHT)): it does not fill the screen's width of $SCREEN_WIDTH"
  use_scale $((SCREEN_WIDTH - FRAME_LEFT - FRAME_RIGHT)) "$FORM_CLIENT_WIDTH"
  expect_client_size "$(scaled "$FORM_CLIENT_WIDTH")" "$(scaled "$FORM_CLIENT_HEIGHT")"
  expect_within_screen "the installer window" "$MAIN_WINDOW"
  expect_centred "the installer window" "$MAIN_WINDOW"
  screenshot "fitted"
  expect_ready_window 'C:\Kestu'
  tab_to_install 'C:\Kestu'
  click_control Button1
  wait_dialog "$INFORMATION_TITLE"
  expect_within_screen "the information dialog" "$DIALOG"
  keys Return
  follow_transfer 'C:\Kestu'
  wait_dialog "$CONFIRM_TITLE"
  expect_within_screen "the desktop question" "$DIALOG"
  keys Return
  release_final_repaint
  expect_finished_window "$(installed_caption 'C:\Kestu')" "$(advice_after_yes)"
  click_close_box "$MAIN_WINDOW"
  expect_exit_code 0
}

# No display, or a display with no X server: setup says so and why, fails,
# and lays out no prefix, nor writes into an empty one.
case_no_display() {
  prepare_medium
  expect_no_window "" "DISPLAY is not set"
  expect_no_path "$PREFIX"
  display=900
  while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
  mkdir -p "$PREFIX"
  expect_no_window ":$display" "the X display \":$display\""
  # A newline in DISPLAY is shown as \n: the message stays one line.
  expect_no_window ":$display"$'\n'"second line" "the X display \":$display\\nsecond line\""
  [ -z "$(ls -A "$PREFIX")" ] || fail "the prefix holds: $(ls -A "$PREFIX")"
}

# A window manager that honours the dialog frame's Motif hints: the window
# and its dialogs may be moved and closed, not minimised, maximised or
# resized, and stand centred with their frames.
case_dialog_frame_fluxbox() {
  start_display; start_window_manager fluxbox; prepare_medium; start_setup
  expect_dialog_frame_actions "$MAIN_WINDOW"
  expect_centred "the installer window" "$MAIN_WINDOW"
  expect_ready_window 'C:\Kestu'
  tab_to_install 'C:\Kestu'
  keys Return
  wait_dialog "$INFORMATION_TITLE"
  expect_dialog_frame_actions "$DIALOG"
  expect_centred "the information dialog" "$DIALOG"
  screenshot "information"
  keys Return
  follow_transfer 'C:\Kestu'
  wait_dialog "$CONFIRM_TITLE"
  expect_centred "the desktop question" "$DIALOG"
  keys Return
  release_final_repaint
  expect_finished_window "$(installed_caption 'C:\Kestu')" "$(advice_after_yes)"
  click_close_box "$MAIN_WINDOW"
  expect_exit_code 0
}


# Root with a person's HOME, as sudo -E leaves it, beside a prefix of root's
# own: one warning before the window says that nothing is published to that
# home; a whole install with the desktop icon then leaves the home as its
# owner had it, every file's bytes, owner and mode.
case_their_home() {
  [ "$(id -u)" -eq 0 ] || { echo "skipped: needs root, to hand a home to another user"; exit 77; }
  start_display; start_window_manager; prepare_medium
  local theirs="$CASE_DIR/their-home" before
  # Every entry with its owner, group, mode and size, and every file's bytes.
  listing() { (cd "$1" && find . -printf '%p %U %G %m %s\n' | sort && find . -type f -exec md5sum {} + | sort); }
  mkdir -p "$theirs/.config" "$theirs/.local/share/applications" "$theirs/Desktop"
  printf 'XDG_DESKTOP_DIR="$HOME/Desktop"\n' >"$theirs/.config/user-dirs.dirs"
  chown -R 65534:65534 "$theirs"
  before=$(listing "$theirs")
  SETUP_ENV=(HOME="$theirs" XDG_DATA_HOME="$theirs/.local/share" XDG_CONFIG_HOME="$theirs/.config")
  launch_setup
  # Boxes before the window carry the program's title, as the exception box does.
  wait_dialog "$EXCEPTION_TITLE"
  screenshot "warning"
  keys Return
  wait_main_window
  expect_ready_window 'C:\Kestu'
  tab_to_install 'C:\Kestu'
  keys Return
  install_into_new 'C:\Kestu' Return
  keys alt+y
  release_final_repaint
  wait_for "Merge.bat" test -e "$DRIVE_C/Kestu/Merge.bat"
  expect_installed_into Kestu 'C:\Kestu'
  expect_desktop_link
  expect_finished_window "$(installed_caption 'C:\Kestu')" "$(advice_after_yes)"
  click_close_box "$MAIN_WINDOW"
  expect_exit_code 0
  [ "$(listing "$theirs")" = "$before" ] || fail "their home changed: $(diff <(echo "$before") <(listing "$theirs"))"
}

# ---------------------------------------------------------------------------
# The case list, checked against the functions before anything runs.

# A whole installation through the accessibility bus alone, as a screen
# reader drives it (screen_reader_install.py): every state read, the edit's
# text set, Install, both dialogs and OK pressed by their actions. Each step
# of the transfer takes 0.4 s, in which the program reads no input: its
# repaints answer the bus, so no reading waits for the transfer to end.
case_screen_reader_install() {
  start_display; start_window_manager; start_session_bus; set_accessibility true
  prepare_medium; start_setup
  release_holds_after 0.4 &
  {
    echo "APPLICATION=$EXCEPTION_TITLE"
    echo "WINDOW_TITLE=$WINDOW_TITLE"
    echo "ENTER_CAPTION=$ENTER_CAPTION"
    echo 'DEFAULT_DIRECTORY=C:\Kestu'
    echo 'DIRECTORY=C:\Reader'
    echo "INFORMATION_TITLE=$INFORMATION_TITLE"
    echo "NEW_DIRECTORY_MESSAGE=$(window_text NEW_DIRECTORY_MESSAGE 'C:\Reader')"
    echo "CONFIRM_TITLE=$CONFIRM_TITLE"
    echo "DESKTOP_ICON_QUESTION=$DESKTOP_ICON_QUESTION"
    echo "INSTALLED_CAPTION=$(installed_caption 'C:\Reader')"
    echo "ADVICE=$(advice_after_yes)"
    echo "PROGRESS_SEGMENT=|"
  } >"$CASE_DIR/reader-texts"
  "$GI_PYTHON" "$E2E_SOURCE/screen_reader_install.py" "$CASE_DIR/reader-texts" >"$CASE_DIR/reader.log" 2>&1 ||
    fail "the screen reader's run: $(tail -n 3 "$CASE_DIR/reader.log")"
  expect_exit_code 0
  expect_installed_into Reader 'C:\Reader'
  expect_desktop_link
  [ ! -s "$CASE_DIR/setup.log" ] || fail "setup printed: $(head -n 3 "$CASE_DIR/setup.log")"
}

# Where no screen reader can be served, the window is as it always was: not
# on the accessibility bus, silent, and a whole installation from the
# keyboard read back from the screen. With an argument, the accessibility
# bus is there to be asked which applications it lists.
#   expect_window_without_bridge [on-the-bus]
expect_window_without_bridge() {
  prepare_medium; start_setup
  expect_ready_window 'C:\Kestu'
  if [ -n "${1:-}" ]; then
    sleep 1
    local applications
    applications=$(accessible_applications) || fail "the accessibility bus could not be read"
    ! grep -qxF "$EXCEPTION_TITLE" <<<"$applications" || fail "setup is on the accessibility bus"
  fi
  tab_to_install 'C:\Kestu'
  keys Return
  install_into_new 'C:\Kestu' Return
  keys alt+y
  release_final_repaint
  expect_whole_install_with_desktop_icon
  click_close_box "$MAIN_WINDOW"
  expect_exit_code 0
  [ ! -s "$CASE_DIR/setup.log" ] || fail "setup printed: $(head -n 3 "$CASE_DIR/setup.log")"
}

# The accessibility bus is there but says no screen reader is in use.
case_screen_reader_disabled() {
  start_display; start_window_manager; start_session_bus; set_accessibility false
  expect_window_without_bridge on-the-bus
}

# NO_AT_BRIDGE=1, as GTK's programs honour it, with the bus enabled.
case_screen_reader_no_at_bridge() {
  start_display; start_window_manager; start_session_bus; set_accessibility true
  SETUP_ENV=(NO_AT_BRIDGE=1)
  expect_window_without_bridge on-the-bus
}

# The session bus the environment names is gone (its socket left behind).
case_screen_reader_dead_bus() {
  start_display; start_window_manager
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/bus"
  python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' "$XDG_RUNTIME_DIR/bus"
  expect_window_without_bridge
}

# ---------------------------------------------------------------------------
# Orca, as a blind user hears the window (start_orca): what it speaks at each
# state, read from its log. Asserted are the window's own texts, never Orca's
# words around them ("push button", "selected"), which change between its
# versions. Each text Orca misses is noted and the case goes on, to fail at
# the end with the whole list (orca_expect_all_heard).

# The steps the Orca cases share. Typed into the focused entry: each letter
# echoed.
type_heard() {
  local mark
  mark=$(orca_mark)
  type_text "$1"
  orca_expect_echoed "$mark" "$1"
}
# Orca's own command for the time, Insert+t: the time spoken.
time_command_heard() {
  local mark
  mark=$(orca_mark)
  keys Insert+t
  orca_expect_said -E "the time, at Insert+t" "$mark" '[0-9]:[0-5][0-9]'
}
# A progress bar heard after MARK: Orca speaks its first value at once, then
# one every ten seconds, and its end at once.
progress_heard() {
  orca_expect_said -E "the progress under way" "$1" '(^|[^0-9])[0-9]{1,2}([^0-9]|$)'
  orca_expect_said -E "the progress's end" "$1" '(^|[^0-9])100([^0-9]|$)'
}

# Where-am-I (KP_Enter) while the copies hold the window, which reads no
# input meanwhile: Orca takes the key and answers with the focused Install at
# once, before the transfer's end; the key never reaches the window (which
# would press the desktop question's default answer once it reads it).
where_am_i_during_the_copies() {
  local mark answered ended
  mark=$(orca_mark)
  keys KP_Enter
  orca_expect_said -w "where-am-I on Install, during the copies" "$mark" "${CONTROL_CAPTION[Button1]}"
  wait_for "the transfer's end heard" orca_heard -E "$mark" '(^|[^0-9])100([^0-9]|$)'
  answered=$(orca_said_since "$mark" | grep -nwF -m 1 -- "${CONTROL_CAPTION[Button1]}" | cut -d: -f1)
  ended=$(orca_said_since "$mark" | grep -nE -m 1 '(^|[^0-9])100([^0-9]|$)' | cut -d: -f1)
  if [ -n "$answered" ] && [ "$answered" -gt "$ended" ]; then
    ORCA_MISSED+=("where-am-I answered only after the copies: $(orca_recent "$mark" 6)")
    echo "MISSED: ${ORCA_MISSED[-1]}" >&2
  fi
}

# The control: a GTK window with the setup window's texts, which Orca reads
# as it should, heard through the same harness. Where it passes and a case
# of setup fails, the fault is setup's; where it fails, the harness's or
# Orca's.
case_orca_reference_window() {
  start_display; start_window_manager; start_session_bus; set_accessibility true
  start_orca
  "$GI_PYTHON" "$E2E_SOURCE/orca_reference_window.py" "$WINDOW_TITLE" "$ENTER_CAPTION" 'C:\Kestu' \
    "${CONTROL_CAPTION[Button1]}" >"$CASE_DIR/reference.log" 2>&1 &
  SETUP_PID=$!
  local mark=0
  # A GTK window that is active before Orca has looked at its application
  # is taken as the active window without its activation being spoken: its
  # title is heard or not by that race, which is GTK's and Orca's, not the
  # harness's. The focused entry is heard either way.
  orca_wait_said "the proposed directory" $mark 'C:\Kestu'
  type_heard 'C:\Orca'
  time_command_heard
  mark=$(orca_mark)
  keys Tab
  orca_expect_said -w "the button, focused" "$mark" "${CONTROL_CAPTION[Button1]}"
  mark=$(orca_mark)
  keys space
  progress_heard "$mark"
  mark=$(orca_mark)
  keys KP_Enter
  orca_expect_said -w "the button, at where-am-I" "$mark" "${CONTROL_CAPTION[Button1]}"
  orca_expect_all_heard
}

# The whole installation by the keyboard alone, on a slow medium (each
# program file takes 0.6 s to open): the window and the proposed path read
# at start; each typed letter echoed; Orca's own command (Insert+t, the
# time) kept by Orca, the path untouched; Install heard; both boxes read
# with their texts and buttons; the transfer's caption heard, where-am-I
# answered while the copies hold the window, and the transfer under way and
# at its end; the finished window's texts; where-am-I on OK says OK and presses
# nothing.
case_orca_keyboard_install() { orca_keyboard_install slow; }

# The same on a medium that keeps no one waiting: the copies are over at
# once, and what was heard of them is the caption and the transfer's end.
case_orca_keyboard_install_fast() { orca_keyboard_install fast; }

#   orca_keyboard_install slow|fast
orca_keyboard_install() {
  local medium=$1
  start_display; start_window_manager; start_session_bus; set_accessibility true
  start_orca
  prepare_medium; start_setup
  if [ "$medium" = slow ]; then release_holds_after 0.6 open & else release_holds_after 0 & fi
  local mark=0 report
  orca_expect_said "the window's title" $mark "$WINDOW_TITLE"
  orca_expect_said "the group box's caption" $mark "$ENTER_CAPTION"
  orca_expect_said "the proposed directory" $mark 'C:\Kestu'

  type_heard 'C:\Orca'
  time_command_heard
  grab_window "orca-command"
  report=$(check_window_shot "after Insert+t" caption "$ENTER_CAPTION" edit 'C:\Orca' buttons Button1 Button2) || {
    ORCA_MISSED+=("Insert+t kept by Orca: $report")
    echo "MISSED: ${ORCA_MISSED[-1]}" >&2
    # The path typed again, over the whole text Tab selects, for the rest to follow.
    keys Tab Tab Tab
    type_text 'C:\Orca'
  }

  mark=$(orca_mark)
  keys Tab
  orca_expect_said -w "Install, focused" "$mark" "${CONTROL_CAPTION[Button1]}"
  keys Return
  wait_dialog "$INFORMATION_TITLE"
  orca_expect_said "the information box's text" "$mark" "$(window_text NEW_DIRECTORY_MESSAGE 'C:\Orca')"
  orca_expect_said -w "the information box's button" "$mark" OK

  mark=$(orca_mark)
  keys Return
  orca_expect_said "the transfer's caption" "$mark" "$(window_text TRANSFER_CAPTION 'C:\Orca')"
  [ "$medium" = fast ] || where_am_i_during_the_copies
  wait_dialog "$CONFIRM_TITLE"
  if [ "$medium" = fast ]; then
    orca_expect_said -E "the progress's end" "$mark" '(^|[^0-9])100([^0-9]|$)'
  else
    progress_heard "$mark"
  fi
  orca_expect_said "the desktop question" "$mark" "$DESKTOP_ICON_QUESTION"
  orca_expect_said -w "the question's default answer" "$mark" Yes
  mark=$(orca_mark)
  keys Tab
  orca_expect_said -w "the question's other answer, at Tab" "$mark" No
  mark=$(orca_mark)
  keys shift+Tab
  orca_expect_said -w "the default answer again, at Shift+Tab" "$mark" Yes

  mark=$(orca_mark)
  keys Return
  wait_main_window_focus
  orca_expect_said "the finished window's caption" "$mark" "$(installed_caption 'C:\Orca')"
  orca_expect_said "the advice" "$mark" "$(advice_after_yes)"
  wait_for "Merge.bat" test -e "$DRIVE_C/Orca/Merge.bat"
  expect_installed_into Orca 'C:\Orca'
  expect_desktop_link

  # Install and Cancel are gone: Tab finds OK.
  mark=$(orca_mark)
  keys Tab
  orca_expect_said -w "OK, focused" "$mark" "${CONTROL_CAPTION[Button3]}"
  mark=$(orca_mark)
  keys KP_Enter
  orca_expect_said -w "OK, at where-am-I" "$mark" "${CONTROL_CAPTION[Button3]}"
  if process_gone "$SETUP_PID"; then
    ORCA_MISSED+=("where-am-I (KP_Enter) kept by Orca: it pressed OK, and the program ended")
    orca_expect_all_heard
  fi
  expect_window "after-where-am-i" caption "$(installed_caption 'C:\Orca')" edit "$(advice_after_yes)" buttons Button3
  keys space
  expect_exit_code 0
  orca_expect_all_heard
}

# A path that is refused (not a full path): the error box read with its
# whole text and its button, and the window heard again once it is closed.
case_orca_refused_path() {
  start_display; start_window_manager; start_session_bus; set_accessibility true
  start_orca
  prepare_medium; start_setup
  # The bridge's start-up syncs its own connection to the X server: the
  # program's stops are released from the start.
  release_holds_after 0 &
  type_text 'Cal'
  local mark
  mark=$(orca_mark)
  keys Tab Return
  wait_dialog "$ERROR_TITLE"
  orca_expect_said "the error box's text" "$mark" "$(window_text NOT_CREATED_MESSAGE Cal "$NOT_A_FULL_PATH_REASON")"
  orca_expect_said -w "the error box's button" "$mark" OK
  mark=$(orca_mark)
  keys Return
  wait_main_window_focus
  orca_expect_said -w "the window's Install button again" "$mark" "${CONTROL_CAPTION[Button1]}"
  expect_no_path "$DRIVE_C/Cal"
  click_close_box "$MAIN_WINDOW"
  expect_exit_code 0
  orca_expect_all_heard
}

# A window started while the accessibility bus said no screen reader was in
# use, then the switch turned on and Orca started, as a person does who
# needs it: the window joins the bus, and Orca reads it as the focus moves.
# Switched off again, the window leaves the bus. KESTU_ACCESSIBILITY_DEBUG=1
# has it say each step on standard error.
case_orca_late_accessibility() {
  start_display; start_window_manager; start_session_bus; set_accessibility false
  SETUP_ENV=(KESTU_ACCESSIBILITY_DEBUG=1)
  prepare_medium; start_setup
  release_holds_after 0 &
  expect_ready_window 'C:\Kestu'
  set_accessibility true
  start_orca
  local mark
  mark=$(orca_mark)
  keys Tab
  orca_expect_said -w "Install, focused" "$mark" "${CONTROL_CAPTION[Button1]}"
  mark=$(orca_mark)
  keys shift+Tab
  orca_expect_said "the group box's caption" "$mark" "$ENTER_CAPTION"
  orca_expect_said "the proposed directory" "$mark" 'C:\Kestu'
  orca_expect_all_heard
  # Switched off again, the window leaves the bus; the debug switch told each step.
  set_accessibility false
  wait_for "the bridge to stop" grep -q "the AT-SPI bridge stopped" "$CASE_DIR/setup.log"
  ! accessible_applications | grep -qxF "$EXCEPTION_TITLE" || fail "setup stayed on the accessibility bus"
  [ "$(grep -oE 'is not enabled|was enabled|bridge started|was disabled|bridge stopped' "$CASE_DIR/setup.log" | paste -sd,)" = \
    "is not enabled,was enabled,bridge started,was disabled,bridge stopped" ] ||
    fail "KESTU_ACCESSIBILITY_DEBUG=1 told: $(paste -sd'|' "$CASE_DIR/setup.log")"
  keys Tab Tab space
  expect_exit_code 0
}

# A fault of the list itself, where no case folder is there to fail into.
refuse() {
  echo "FAIL: $*" >&2
  exit 1
}

# PREFIX_LAYOUT and FONT_SET of a run: "" for the case's own, or one of CASES's runs.
run_settings() {
  case "$1" in
    "") echo "first-use desktop" ;;
    wine) echo "wine desktop" ;;
    dejavu) echo "first-use dejavu" ;;
    nofonts) echo "first-use none" ;;
    *) return 1 ;;
  esac
}

# The cases of the list, one a line; refuses a name or a run it does not know.
declared_cases() {
  local line name runs run
  for line in "${CASES[@]}"; do
    read -r name runs <<<"$line"
    [[ "$name" =~ ^[a-z0-9_]+$ ]] || refuse "CASES names \"$name\", not a case"
    for run in $runs; do
      run_settings "$run" >/dev/null || refuse "CASES gives the case $name the unknown run \"$run\""
    done
    echo "$name"
  done
}

# Every case listed once and with a function, and every case_ function listed.
check_case_list() {
  local declared implemented names
  declared=$(declared_cases) || exit 1
  implemented=$(compgen -A function case_ | sed 's/^case_//')
  names=$(sort <<<"$declared" | uniq -d)
  [ -z "$names" ] || refuse "CASES lists twice: $(paste -sd' ' <<<"$names")"
  names=$(comm -23 <(sort -u <<<"$declared") <(sort <<<"$implemented"))
  [ -z "$names" ] || refuse "CASES lists cases with no function case_NAME: $(paste -sd' ' <<<"$names")"
  names=$(comm -13 <(sort -u <<<"$declared") <(sort <<<"$implemented"))
  [ -z "$names" ] || refuse "functions case_NAME of cases not in CASES: $(paste -sd' ' <<<"$names")"
}

# The CTest runs, NAME CASE PREFIX_LAYOUT FONT_SET: every case on its own,
# then the runs of each other kind.
list_runs() {
  local run line name runs
  for run in "" wine dejavu nofonts; do
    for line in "${CASES[@]}"; do
      read -r name runs <<<"$line"
      [ -z "$run" ] || [[ " $runs " == *" $run "* ]] || continue
      echo "e2e.$name${run:+.$run} $name $(run_settings "$run")"
    done
  done
}

check_case_list
if [ "${1:-}" = --list ]; then
  list_runs
  exit 0
fi

CASE=${1:?case name}
grep -qxF -- "$CASE" <<<"$(declared_cases)" || refuse "unknown case $CASE"
# With E2E_CALLER_HOME the case stands in for a person whose home is that
# folder, emptied here: the case must leave it empty (see leave_caller_home).
if [ -n "${E2E_CALLER_HOME:-}" ]; then
  rm -rf "$E2E_CALLER_HOME" && mkdir -p "$E2E_CALLER_HOME" || refuse "could not empty $E2E_CALLER_HOME"
  export HOME=$E2E_CALLER_HOME
fi
note_caller_home
PREFIX_LAYOUT=${PREFIX_LAYOUT:-first-use}
FONT_SET=${FONT_SET:-desktop}
# A case in the other prefix or with other fonts has a folder of its own, and
# makes no README pictures.
CASE_DIR="$E2E_OUT/$CASE"
README_PICTURES="$E2E_OUT/readme"
[ "$PREFIX_LAYOUT" = first-use ] || CASE_DIR="$CASE_DIR.$PREFIX_LAYOUT"
case "$FONT_SET" in
  desktop) ;;
  dejavu) CASE_DIR="$CASE_DIR.dejavu" ;;
  none) CASE_DIR="$CASE_DIR.nofonts" ;;
  *) echo "FAIL: unknown font set $FONT_SET" >&2; exit 1 ;;
esac
[ "$CASE_DIR" = "$E2E_OUT/$CASE" ] || README_PICTURES="$CASE_DIR/readme"
rm -rf "$CASE_DIR"
mkdir -p "$CASE_DIR"
use_case_home
require_tools
load_form_layout
trap 'cleanup; leave_caller_home' EXIT

"case_$CASE"
# The window drew with the faces it carries, whatever fonts the desktop has.
! grep -s "faces are not available" "$CASE_DIR/setup.log" || fail "setup did not use the faces it carries"
echo "PASS: $CASE"
