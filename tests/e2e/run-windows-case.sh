#!/usr/bin/env bash
# One end-to-end case of SETUP.EXE, the Windows build, in its real Win32
# window under Wine, on a private X server with a window manager:
#   run-windows-case.sh CASE
# with SETUP_EXE (the Windows build's SETUP.EXE, SETUP_HOLD.EXE beside it;
# empty where no Windows build was given, and the case skips), the Linux
# cases' MEDIA_DIR, E2E_OUT, E2E_PIXELS, E2E_WM_READY, E2E_FORM_LAYOUT and
# E2E_SOURCE, and WINE_PREFIX_TEMPLATE (tests/support/wine-prefix.sh lays a
# prefix out there once) in the environment. Exit 77 skips.
#   run-windows-case.sh --list
# prints the CTest runs, one a line: the test's name and the case.
#
# Each case runs in a copy of one Wine-made prefix whose user folders point
# at the case's own home, from a medium folder holding SETUP.EXE and the
# program files, started there as a user would: wine SETUP.EXE. Its states
# are read back from the screen as the Linux cases read them (see
# run-case.sh). A case that follows the transfer runs SETUP_HOLD.EXE, held
# after each repaint (tests/e2e/windows/e2e_hold_windows.cpp).
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/e2e-lib.sh"
. "$HERE/e2e-steps.sh"
. "$HERE/../support/wine-prefix.sh"

CASES=(
  fresh_install
  prior_copy
  cancel_at_start
  failed_copy
  long_path
  no_display
  differential
  msaa
)

# The Linux setup of the differential case draws with the faces it carries
# on this machine's desktop.
FONT_SET=${FONT_SET:-desktop}
# Every prefix copy the case made: their Wine servers are ended with the case.
WINE_PREFIXES=()

# Wine draws the Win32 window: every control is a window of the form's own,
# placed at its whole offset scaled (platform/vcl/win32window).
CONTROL_ROUNDING=whole-offset
# The edit's selection in the system's highlight colour, Wine's by default.
SELECTION_COLOUR=48,150,250

# ---------------------------------------------------------------------------
# The prefix, the medium and the program under Wine

# A copy of the Wine-made prefix, its user folders in the case's home: the
# user's Programs folder under C:\users, no Start Menu and no desktop folder
# under C:\windows, so the desktop shortcut goes to the Desktop shell folder.
lay_out_wine_made_prefix() {
  PREFIX="$CASE_DIR/prefix"
  DRIVE_C="$PREFIX/drive_c"
  wine_prefix_template "$WINE_PREFIX_TEMPLATE" || fail "Wine could not lay out the prefix template"
  wine_prefix_copy "$WINE_PREFIX_TEMPLATE" "$PREFIX" "$CASE_HOME" || fail "the prefix could not be copied"
  WINE_PREFIXES+=("$PREFIX")
  WINE_USER=$(cd "$DRIVE_C/users" && ls | grep -vx Public | head -n 1)
  [ -n "$WINE_USER" ] || fail "the prefix has no user folder"
  PROGRAM_GROUP="$DRIVE_C/windows/Start Menu/Programs/Kestu Graphics"
  LINK_FOLDER="$DRIVE_C/users/$WINE_USER/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Kestu Graphics"
  DESKTOP_FOLDER="$DRIVE_C/users/$WINE_USER/Desktop"
  HAS_DESKTOP=1
  DRIVE_C_AT_START=$(cd "$DRIVE_C" && find . -mindepth 1)
}

# The medium as a Windows user has it: SETUP.EXE beside the program files,
# and for a held case SETUP_HOLD.EXE too.
prepare_windows_medium() {
  MEDIUM="$CASE_DIR/medium"
  mkdir -p "$MEDIUM"
  cp -r "$MEDIA_DIR"/. "$MEDIUM"/
  cp "$SETUP_EXE" "$MEDIUM/SETUP.EXE"
  cp "$(dirname "$SETUP_EXE")/SETUP_HOLD.EXE" "$MEDIUM/SETUP_HOLD.EXE"
  MEDIUM_AT_START=$(cd "$MEDIUM" && find . -mindepth 1 | sort)
  lay_out_wine_made_prefix
}

# Starts PROGRAM (SETUP.EXE by default) from MEDIUM under Wine in the prefix
# PREFIX, with SETUP_ENV (a run's own home, say); SETUP_PID is Wine's loader,
# whose exit code is the program's. SETUP_HOLD.EXE stops after each repaint
# (next_hold).
launch_setup_exe() {
  local program=${1:-SETUP.EXE}
  HOLD_DIR="$CASE_DIR/hold"
  rm -rf "$HOLD_DIR"
  mkdir -p "$HOLD_DIR"
  # Wine names the host's root Z:. Mono and Gecko are never asked for.
  (cd "$MEDIUM" && exec env WINEPREFIX="$PREFIX" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
    KESTU_E2E_HOLD_DIR="Z:${HOLD_DIR//\//\\}" "${SETUP_ENV[@]}" wine "$program") >>"$CASE_DIR/setup.log" 2>&1 &
  SETUP_PID=$!
}

# Starts the program as launch_setup_exe does and waits for its window to have the focus:
#   start_setup_exe [held]
start_setup_exe() {
  if [ "${1:-}" = held ]; then launch_setup_exe SETUP_HOLD.EXE; else launch_setup_exe; fi
  wait_main_window
}

# Ends the program, the prefix's Wine processes and server, then the window
# manager and the X server. The prefix copy (some 600 MB) is removed once
# the case has passed, and left for a look where it failed.
CASE_PASSED=0
cleanup_wine() {
  local prefix
  # Wine's own processes (its server, explorer, winemenubuilder) outlive the
  # program they served: ended, and waited for, before a prefix goes.
  for prefix in "${WINE_PREFIXES[@]}"; do WINEPREFIX="$prefix" wineserver -k 2>/dev/null; done
  cleanup
  for prefix in "${WINE_PREFIXES[@]}"; do
    WINEPREFIX="$prefix" wineserver --wait 2>/dev/null
    [ "$CASE_PASSED" = 1 ] && rm -rf "$prefix"
  done
  return 0
}

# ---------------------------------------------------------------------------
# What an installation leaves, as Wine's shell and cmd read it

# A shortcut's fields as lnkinfo reads them: "NAME: VALUE", one a line.
link_field() { lnkinfo "$1" 2>/dev/null | sed -n "s/^[[:space:]]*$2[[:space:]]*: //p" | head -n 1; }

# A shortcut to a file in the installation directory, started there.
#   expect_link LINK TARGET_NAME DIRECTORY
expect_link() {
  local link=$1 target=$2 directory=$3 value
  expect_path "$link"
  value=$(link_field "$link" "Local path")
  [ "$value" = "$directory\\$target" ] || fail "$link points to \"$value\", not to $directory\\$target"
  value=$(link_field "$link" "Working directory")
  [ "$value" = "$directory" ] || fail "$link starts in \"$value\", not in $directory"
}

expect_start_menu_links() {
  expect_link "$LINK_FOLDER/Read_me.lnk" Read_me.txt "$1"
  expect_link "$LINK_FOLDER/PrintCal.lnk" PrintCal.txt "$1"
  expect_link "$LINK_FOLDER/Calendar.lnk" Calendar.exe "$1"
}

# The program files the target holds, in the medium's order, one a line.
copied_files() {
  local file
  for file in "${MEDIUM_FILES[@]}"; do
    [ -e "$DRIVE_C/$1/$file" ] && echo "$file"
  done
  return 0
}

# Follows the transfer into C:\DIRECTORY as follow_transfer does, and checks
# at each repaint which files have been copied: the first two repaints come
# before any copy, and each copy falls between the repaint before it and the
# next, as the medium lists them. Files the target held before are not
# counted; UNCOPIED lists, one a line, the program files no copy can bring.
#   follow_windows_transfer DIRECTORY [UNCOPIED]
follow_windows_transfer() {
  local directory=$1 uncopied=${2:-} held_before expected=() repaints=0 file
  held_before=$(copied_files "$directory")
  check_copies() {
    repaints=$((repaints + 1))
    [ "$repaints" -le 2 ] || expected+=("${TRANSFER_FILES[$((repaints - 1))]}")
    local want=()
    for file in "${expected[@]}"; do
      grep -qxF -- "$file" <<<"$uncopied" || want+=("$file")
    done
    want+=($held_before)
    local listed have
    listed=$(printf '%s\n' "${want[@]}" | grep . | sort -u)
    have=$(copied_files "$directory" | sort)
    [ "$have" = "$listed" ] ||
      fail "at repaint $repaints the target holds $(paste -sd' ' <<<"$have"), not $(paste -sd' ' <<<"$listed")"
  }
  TRANSFER_REPAINT_STEP=check_copies follow_transfer "C:\\$directory"
}

# ---------------------------------------------------------------------------
# The cases

# A fresh install as a new user makes it: the proposal selected in the
# focused edit, a path typed into it, Install from the keyboard, the
# information dialog closed by its close box, Yes to the desktop icon by its
# mnemonic; the files, Merge.bat and the three shortcuts saved where Windows
# keeps them (lnkinfo reads them), and the close box ends the program; Wine
# publishes the shortcuts to the home's menus. The shipped SETUP.EXE itself,
# unheld.
case_fresh_install() {
  start_display; start_window_manager; prepare_windows_medium; start_setup_exe
  expect_ready_window 'C:\Kestu'
  type_text 'C:\Kes'
  expect_window "typing" caption "$ENTER_CAPTION" edit 'C:\Kes' buttons Button1 Button2
  type_text 'tu'
  tab_to_install 'C:\Kestu'
  keys Return
  wait_dialog "$INFORMATION_TITLE"
  screenshot "information"
  click_close_box "$DIALOG"
  wait_dialog "$CONFIRM_TITLE"
  screenshot "desktop-question"
  keys alt+y
  wait_for "Merge.bat" test -e "$DRIVE_C/Kestu/Merge.bat"
  expect_installed_into Kestu 'C:\Kestu'
  expect_start_menu_links 'C:\Kestu'
  expect_link "$DESKTOP_FOLDER/Calendar.lnk" Calendar.exe 'C:\Kestu'
  # Wine links the Desktop shell folder to the home's Desktop, where the
  # person finds the icon.
  [ "$(readlink -f "$DESKTOP_FOLDER")" = "$(readlink -f "$CASE_HOME/Desktop")" ] ||
    fail "the Desktop shell folder is $(readlink -f "$DESKTOP_FOLDER"), not the case's $CASE_HOME/Desktop"
  expect_path "$CASE_HOME/Desktop/Calendar.lnk"
  expect_no_path "$PROGRAM_GROUP"
  expect_finished_window "$(installed_caption 'C:\Kestu')" "$ADVICE_START_MENU_AND_ICON"
  click_close_box "$MAIN_WINDOW"
  expect_exit_code 0
  # Wine's shell publishes once the program has saved: read when its server has ended.
  WINEPREFIX="$PREFIX" wineserver --wait
  expect_desktop_entries "$DESKTOP_FOLDER"
}

# A prior copy in C:\Kestu, with the user's calendar: No to the question
# leaves every file as it was and the window ready again; Yes then copies
# the program files over it, bar by bar, and keeps the calendar.
case_prior_copy() {
  start_display; start_window_manager; prepare_windows_medium
  mkdir -p "$DRIVE_C/Kestu"
  printf 'MZ an older calendar\r\n' >"$DRIVE_C/Kestu/calendar.exe"
  printf 'my reminders\r\n' >"$DRIVE_C/Kestu/calendar.dat"
  local before
  before=$(cd "$DRIVE_C/Kestu" && md5sum ./*)
  start_setup_exe held
  expect_ready_window 'C:\Kestu'
  tab_to_install 'C:\Kestu'
  keys Return
  wait_dialog "$CONFIRM_TITLE"
  screenshot "prior-copy-question"
  msaa_read prior-copy-question "$CONFIRM_TITLE"
  expect_read_dialog "$CONFIRM_TITLE" "$PRIOR_COPY_QUESTION" Yes No
  keys Escape
  wait_main_window_focus
  expect_window "declined" caption "$ENTER_CAPTION" edit 'C:\Kestu' buttons Button1 Button2
  [ "$(cd "$DRIVE_C/Kestu" && md5sum ./*)" = "$before" ] || fail "the prior copy changed after No"
  expect_no_path "$DRIVE_C/Kestu/merge"
  click_control Button1
  wait_dialog "$CONFIRM_TITLE"
  keys Return
  follow_windows_transfer Kestu
  wait_dialog "$CONFIRM_TITLE"
  keys n
  release_final_repaint
  wait_for "Merge.bat" test -e "$DRIVE_C/Kestu/Merge.bat"
  printf 'my reminders\r\n' | cmp -s - "$DRIVE_C/Kestu/calendar.dat" || fail "the user's calendar was overwritten"
  local file
  for file in read_me.txt calendar.exe calendar.hlp printcal.txt; do
    cmp -s "$MEDIUM/$file" "$DRIVE_C/Kestu/$file" || fail "$file was not copied over the prior copy"
  done
  expect_start_menu_links 'C:\Kestu'
  expect_no_path "$DESKTOP_FOLDER/Calendar.lnk"
  expect_finished_window "$(installed_caption 'C:\Kestu')" "$ADVICE_START_MENU"
  # Install was clicked, and the run held at each repaint.
  expect_read_finished "$(installed_caption 'C:\Kestu')" "$ADVICE_START_MENU"
  click_control Button3
  expect_exit_code 0
}

# Leaving at once, by Cancel or by the close box: exit code 0 and nothing
# new on drive C:.
case_cancel_at_start() {
  start_display; start_window_manager; prepare_windows_medium; start_setup_exe
  expect_ready_window 'C:\Kestu'
  tab_to_install 'C:\Kestu'
  click_control Button2
  expect_exit_code 0
  expect_untouched_drive
  start_setup_exe
  expect_ready_window 'C:\Kestu' "second-start"
  click_close_box "$MAIN_WINDOW"
  expect_exit_code 0
  expect_untouched_drive
}

# Under Wine without a display no window can be made: one line on the error
# output says why, the program ends with 1, and nothing lands on drive C:.
case_no_display() {
  prepare_windows_medium
  local output code=0
  output=$(cd "$MEDIUM" && env -u DISPLAY WINEPREFIX="$PREFIX" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
    wine SETUP.EXE 2>&1 >/dev/null) || code=$?
  [ "$code" = 1 ] || fail "SETUP.EXE without a display ended with $code, not 1; it said: $output"
  tr -d '\r' <<<"$output" | grep -qx 'SETUP.EXE needs a graphical desktop: .*\.' ||
    fail "SETUP.EXE without a display did not say why; it said: $output"
  expect_untouched_drive
}

# An earlier installation, and a medium that lacks read_me.txt: its copy
# fails between the second and third repaint, the old file stays, and the
# window lists it as a missing update.
case_failed_copy() {
  start_display; start_window_manager; prepare_windows_medium
  mkdir -p "$DRIVE_C/Kestu"
  printf 'an older read-me\r\n' >"$DRIVE_C/Kestu/read_me.txt"
  rm "$MEDIUM/read_me.txt"
  start_setup_exe held
  expect_ready_window 'C:\Kestu'
  tab_to_install 'C:\Kestu'
  keys space
  wait_dialog "$CONFIRM_TITLE"
  keys Return
  follow_windows_transfer Kestu read_me.txt
  wait_dialog "$CONFIRM_TITLE"
  keys n
  release_final_repaint
  wait_for "Merge.bat" test -e "$DRIVE_C/Kestu/Merge.bat"
  printf 'an older read-me\r\n' | cmp -s - "$DRIVE_C/Kestu/read_me.txt" || fail "the older read-me was not kept"
  cmp -s "$MEDIUM/calendar.exe" "$DRIVE_C/Kestu/calendar.exe" || fail "calendar.exe was not copied"
  expect_start_menu_links 'C:\Kestu'
  expect_finished_window "$(window_text MISSING_UPDATES_CAPTION read_me.txt)" "$MAY_RUN_REPORT"
  # The edit's name follows its group box's new caption.
  expect_read_finished "$(window_text MISSING_UPDATES_CAPTION read_me.txt)" "$MAY_RUN_REPORT"
  click_control Button3
  expect_exit_code 0
}

# A path of 300 characters is refused in an error dialog that wraps its text
# within a small screen, and the longest the installer takes (146
# characters), existing, gives the question whether to use it; each dialog
# closes by its button, and the window is ready again with nothing made.
case_long_path() {
  start_display 800x600; start_window_manager; prepare_windows_medium
  mkdir -p "$DRIVE_C/$(repeat m 143)"
  start_setup_exe
  tab_to_install 'C:\Kestu'
  expect_long_path_dialog "C:\\$(repeat a 297)" "$ERROR_TITLE" 1 1
  expect_no_path "$DRIVE_C/$(repeat a 297)"
  expect_long_path_dialog "C:\\$(repeat m 143)" "$CONFIRM_TITLE" 2 2
  expect_no_path "$DRIVE_C/$(repeat m 143)/merge"
  expect_window "ready-again" caption "$ENTER_CAPTION" buttons Button1 Button2
  click_control Button2
  expect_exit_code 0
}

# ---------------------------------------------------------------------------
# What an MSAA client reads

# E2E_MSAA_READ.EXE (tests/e2e/windows/e2e_msaa_read.cpp) under Wine in
# the case's prefix, with ARGUMENTS; what it prints on standard output.
msaa_client_run() {
  (cd "$MEDIUM" && exec env WINEPREFIX="$PREFIX" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" "${SETUP_ENV[@]}" \
    wine "$(dirname "$SETUP_EXE")/E2E_MSAA_READ.EXE" "$@") 2>>"$CASE_DIR/msaa.log"
}

# The client's reading with ARGUMENTS, into CASE_DIR/msaa-NAME.txt, named
# by MSAA_READING.
#   msaa_client NAME ARGUMENTS...
msaa_client() {
  local name=$1 code=0
  shift
  MSAA_READING="$CASE_DIR/msaa-$name.txt"
  msaa_client_run "$@" >"$MSAA_READING.raw" || code=$?
  tr -d '\r' <"$MSAA_READING.raw" >"$MSAA_READING"
  [ "$code" = 0 ] || fail "the MSAA client ended with $code reading $name: $(cat "$MSAA_READING")"
}

# Listens to the focus events of SETUP.EXE's window from now on, as a
# screen reader does, until msaa_watched; they go to
# CASE_DIR/msaa-NAME.txt.
#   msaa_watch NAME
msaa_watch() {
  MSAA_WATCH="$CASE_DIR/msaa-$1.txt"
  rm -f "$CASE_DIR/msaa-stop"
  msaa_client_run watch "$WINDOW_TITLE" "Z:${CASE_DIR//\//\\}\\msaa-stop" >"$MSAA_WATCH.raw" &
  MSAA_WATCH_PID=$!
  wait_for "the MSAA client to listen" grep -q '^watching' "$MSAA_WATCH.raw"
}
# Ends the listening; MSAA_READING names what was heard, in order.
msaa_watched() {
  touch "$CASE_DIR/msaa-stop"
  wait "$MSAA_WATCH_PID" || fail "the MSAA client ended with $? listening for focus events"
  tr -d '\r' <"$MSAA_WATCH.raw" >"$MSAA_WATCH"
  MSAA_READING=$MSAA_WATCH
}
# The foreground window, once it is captioned TITLE, as an MSAA client reads it.
#   msaa_read NAME TITLE
msaa_read() { msaa_client "$1" read "$2"; }

# One object as the client prints it.
#   msaa_object KIND ROLE NAME VALUE STATES
msaa_object() { printf '%s role="%s" name="%s" value="%s" states="%s"' "$@"; }

# Each LINE is a whole line of the last reading.
#   expect_read LINE...
expect_read() {
  local line
  for line in "$@"; do
    grep -qxF -- "$line" "$MSAA_READING" || fail "MSAA did not read: $line
it read ($MSAA_READING):
$(cat "$MSAA_READING")"
  done
}

# A message dialog as an MSAA client reads it: a dialog of its title, its
# text, its buttons, the focus on the first.
#   expect_read_dialog TITLE TEXT BUTTON...
expect_read_dialog() {
  local title=$1 text=$2 button
  shift 2
  expect_read "$(msaa_object client dialog "$title" '' focusable)" "$(msaa_object child client "$text" '' focusable)" \
    "$(msaa_object child client "$1" '' focused,focusable)" "$(msaa_object focus client "$1" '' focused,focusable)"
  shift
  for button in "$@"; do expect_read "$(msaa_object child client "$button" '' focusable)"; done
}

# The finished window as an MSAA client reads it: the edit named by the
# caption, holding the advice, read-only, OK alone shown, and the focus on a
# control shown: Install, which had it, went with it.
#   expect_read_finished CAPTION ADVICE
expect_read_finished() {
  local edit
  edit=$(msaa_object child text "$1" "$2" 'focused,read only,focusable')
  msaa_read finished "$WINDOW_TITLE"
  expect_read "$edit" "${edit/#child/focus}" \
    "$(msaa_object child client Install '' unavailable,invisible)" \
    "$(msaa_object child client Cancel '' unavailable,invisible)" "$(msaa_object child client OK '' focusable)"
}

# SETUP.EXE through MSAA, as a Windows screen reader reads it, at every
# state a run reaches: the form, each message dialog, the finished window.
# The client is first checked against the system's own windows, so that
# what Wine's objects cannot tell is known apart from what the program
# fails to tell: under Wine 8 a button's, a STATIC's and the system's own
# message box's role is "client" and an edit's is "text" (Windows says push
# button, text, dialog and editable text); an edit is named by a STATIC
# before it in Z order, and one whose group box lies beneath it has no name.
case_msaa() {
  start_display; start_window_manager; prepare_windows_medium
  mkdir -p "$DRIVE_C/Kept"
  msaa_client plain plain
  expect_read "$(msaa_object client client 'Plain box' '' focusable)" \
    "$(msaa_object child client 'Plain message text' '' focusable)" \
    "$(msaa_object focus client OK '' focused,focusable)" \
    "$(msaa_object child text '' 'grouped value' focusable)" \
    "$(msaa_object child client 'Plain hidden' '' invisible,focusable)" \
    "$(msaa_object focus text 'Plain label' 'labelled value' focused,focusable)" \
    'events heard: create,focus'

  start_setup_exe
  expect_ready_window 'C:\Kestu'
  msaa_read start "$WINDOW_TITLE"
  expect_read "$(msaa_object client client "$WINDOW_TITLE" '' focusable)" \
    "$(msaa_object child text "$ENTER_CAPTION" 'C:\Kestu' focused,focusable)" \
    "$(msaa_object child client Install '' focusable)" "$(msaa_object child client Cancel '' focusable)" \
    "$(msaa_object child client OK '' unavailable,invisible)" \
    "$(msaa_object focus text "$ENTER_CAPTION" 'C:\Kestu' focused,focusable)"

  type_text 'Kestu'
  keys Tab Return
  wait_dialog "$ERROR_TITLE"
  msaa_read refused "$ERROR_TITLE"
  expect_read_dialog "$ERROR_TITLE" "$(window_text NOT_CREATED_MESSAGE Kestu "$NOT_A_FULL_PATH_REASON")" OK
  keys Return
  wait_main_window_focus

  keys shift+Tab
  type_text 'C:\Kept'
  keys Tab Return
  wait_dialog "$CONFIRM_TITLE"
  msaa_read existing "$CONFIRM_TITLE"
  expect_read_dialog "$CONFIRM_TITLE" "$(window_text EXISTING_DIRECTORY_QUESTION 'C:\Kept')" Yes No
  keys Escape
  wait_main_window_focus

  keys shift+Tab
  type_text 'C:\Kestu'
  keys Tab Return
  wait_dialog "$INFORMATION_TITLE"
  msaa_read information "$INFORMATION_TITLE"
  expect_read_dialog "$INFORMATION_TITLE" "$(window_text NEW_DIRECTORY_MESSAGE 'C:\Kestu')" OK
  keys Return
  wait_dialog "$CONFIRM_TITLE"
  msaa_read desktop-question "$CONFIRM_TITLE"
  expect_read_dialog "$CONFIRM_TITLE" "$DESKTOP_ICON_QUESTION" Yes No
  msaa_watch finish-focus-events
  keys y
  wait_for "Merge.bat" test -e "$DRIVE_C/Kestu/Merge.bat"
  expect_finished_window "$(installed_caption 'C:\Kestu')" "$ADVICE_START_MENU_AND_ICON"
  expect_read_finished "$(installed_caption 'C:\Kestu')" "$ADVICE_START_MENU_AND_ICON"
  # The last focus a screen reader hears is the edit's, read as it came:
  # the form gives it back to Install, which then goes.
  msaa_watched
  local last expected
  last=$(grep '^event-focus' "$MSAA_READING" | tail -n 1)
  expected=$(msaa_object event-focus text "$(installed_caption 'C:\Kestu')" "$ADVICE_START_MENU_AND_ICON" focused)
  [[ "$last" == "${expected%\"}"* ]] || fail "the last focus event heard is not the edit's: $last
heard ($MSAA_READING):
$(cat "$MSAA_READING")"
  click_control Button3
  expect_exit_code 0
}

# ---------------------------------------------------------------------------
# setup and SETUP.EXE side by side

# One side of the differential case: a medium folder with PROGRAM on it, a
# copy of the Wine-made prefix and a home of its own, in CASE_DIR/SIDE.
#   differential_side SIDE PROGRAM NAME_ON_MEDIUM
differential_side() {
  local side="$CASE_DIR/$1"
  MEDIUM="$side/medium"
  PREFIX="$side/prefix"
  DRIVE_C="$PREFIX/drive_c"
  SIDE_HOME="$side/home"
  mkdir -p "$MEDIUM"
  cp -r "$MEDIA_DIR"/. "$MEDIUM"/
  cp "$2" "$MEDIUM/$3"
  wine_prefix_template "$WINE_PREFIX_TEMPLATE" || fail "Wine could not lay out the prefix template"
  wine_prefix_copy "$WINE_PREFIX_TEMPLATE" "$PREFIX" "$SIDE_HOME" || fail "the prefix could not be copied to $PREFIX"
  WINE_PREFIXES+=("$PREFIX")
  SETUP_ENV=(HOME="$SIDE_HOME" XDG_DATA_HOME="$SIDE_HOME/.local/share" XDG_CONFIG_HOME="$SIDE_HOME/.config"
    XDG_CACHE_HOME="$SIDE_HOME/.cache" XDG_STATE_HOME="$SIDE_HOME/.local/state")
}

# What the side's install left behind, as text for diff (see differential_readings.py).
read_side() {
  python3 "$E2E_SOURCE/differential_readings.py" "$PREFIX" "$SIDE_HOME" "$1" || fail "the readings of $PREFIX failed"
}

# The whole install into C:\Kestu, by the keyboard, from the window with the
# focus: the directory typed, Install, OK to the new directory, Yes to the
# desktop icon, and OK once finished; the program ends with exit code 0.
install_by_keys() {
  wait_main_window
  type_text 'C:\Kestu'
  keys Tab Return
  wait_dialog "$INFORMATION_TITLE"
  keys Return
  wait_dialog "$CONFIRM_TITLE"
  keys y
  wait_for "Merge.bat" test -e "$DRIVE_C/Kestu/Merge.bat"
  wait_main_window_focus
  screenshot "finished"
  keys Tab space
  expect_exit_code 0
  # Its window is gone: a failure's screenshot must not wait for it.
  MAIN_WINDOW=""
}

# The same install by setup and by SETUP.EXE under Wine, each into its own
# copy of one prefix laid out by Wine: the same files under drive C:, the
# same Merge.bat, the same shortcuts as lnkinfo reads them, the same
# registry and the same entries in the home, but for the differences named
# in differential_readings.py with their causes.
case_differential() {
  local tool
  for tool in exiftool python3; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed" >&2; exit 77; }
  done
  start_display; start_window_manager

  differential_side linux "$SETUP_BINARY" setup
  # Not held at the repaints: only what lands on disk is compared.
  SETUP_ENV+=(KESTU_E2E_HOLD_DIR=)
  launch_setup
  install_by_keys
  read_side "$CASE_DIR/linux/readings"

  differential_side windows "$SETUP_EXE" SETUP.EXE
  launch_setup_exe
  install_by_keys
  # Wine's shell publishes the links from processes of its own: all done
  # once its server has ended.
  WINEPREFIX="$PREFIX" wineserver --wait
  read_side "$CASE_DIR/windows/readings"

  cmp "$CASE_DIR/linux/prefix/drive_c/Kestu/Merge.bat" "$CASE_DIR/windows/prefix/drive_c/Kestu/Merge.bat" ||
    fail "Merge.bat differs: $(od -c "$CASE_DIR/linux/prefix/drive_c/Kestu/Merge.bat") against $(od -c "$CASE_DIR/windows/prefix/drive_c/Kestu/Merge.bat")"
  local differences
  differences=$(cd "$CASE_DIR" && diff -r -u linux/readings windows/readings) ||
    fail "setup and SETUP.EXE left different installs (linux/readings against windows/readings):
$differences"
}


# ---------------------------------------------------------------------------

if [ "${1:-}" = --list ]; then
  for name in "${CASES[@]}"; do
    declare -F "case_$name" >/dev/null || { echo "FAIL: CASES lists $name, which has no case_$name" >&2; exit 1; }
    echo "e2e.windows.$name $name"
  done
  exit 0
fi

CASE=${1:?case name}
printf '%s\n' "${CASES[@]}" | grep -qxF -- "$CASE" || { echo "FAIL: unknown case $CASE" >&2; exit 1; }
if [ -z "${SETUP_EXE:-}" ]; then
  echo "SKIP: no SETUP.EXE given: configure with -DKESTU_SETUP_EXE=/path/to/build-windows/installer/SETUP.EXE" >&2
  exit 77
fi
for program in "$SETUP_EXE" "$(dirname "$SETUP_EXE")/SETUP_HOLD.EXE" "$(dirname "$SETUP_EXE")/E2E_MSAA_READ.EXE"; do
  [ -f "$program" ] || { echo "FAIL: $program is missing: build the Windows build" >&2; exit 1; }
done
for tool in wine wineserver lnkinfo; do
  command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed" >&2; exit 77; }
done
if [ -n "${E2E_CALLER_HOME:-}" ]; then
  rm -rf "$E2E_CALLER_HOME" && mkdir -p "$E2E_CALLER_HOME" || { echo "FAIL: could not empty $E2E_CALLER_HOME" >&2; exit 1; }
  export HOME=$E2E_CALLER_HOME
fi
note_caller_home
CASE_DIR="$E2E_OUT/windows.$CASE"
rm -rf "$CASE_DIR"
mkdir -p "$CASE_DIR"
use_case_home
require_tools
load_form_layout
trap 'cleanup_wine; leave_caller_home' EXIT

"case_$CASE"
CASE_PASSED=1
echo "PASS: windows.$CASE"
