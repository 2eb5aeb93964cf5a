# The steps the end-to-end cases share, of the Linux setup and of SETUP.EXE
# under Wine alike: what the window shows at each state, the answers to its
# dialogs, and what an installation leaves on disk. Sourced after e2e-lib.sh;
# the prefix's places (DRIVE_C, LINK_FOLDER, DESKTOP_FOLDER, HAS_DESKTOP) are
# the caller's.

# The texts the window shows (ENTER_CAPTION, ADVICE_START_MENU, ...) come from
# tests/support/window-texts.sh, sourced by e2e-lib.sh.
installed_caption() { window_text INSTALLED_CAPTION "$1"; }
# After Yes to the desktop question: the advice, and the shortcut checked on
# disk. The desktop folder is the Windows directory's, or where a prefix laid
# out by Wine has none, the Desktop shell folder; where neither exists the
# advice names the Start menu alone.
advice_after_yes() { if [ "$HAS_DESKTOP" = 1 ]; then echo "$ADVICE_START_MENU_AND_ICON"; else echo "$ADVICE_START_MENU"; fi; }
expect_desktop_link() {
  if [ "$HAS_DESKTOP" = 1 ]; then expect_path "$DESKTOP_FOLDER/Calendar.lnk"; else expect_no_path "$DESKTOP_FOLDER"; fi
}

expect_valid_entry() {
  local complaints
  expect_path "$1"
  complaints=$(desktop-file-validate "$1" 2>&1) || fail "desktop-file-validate refuses $1: $complaints"
  [ -z "$complaints" ] || fail "desktop-file-validate on $1: $complaints"
}
# What the shell published to the case's home: the three menu entries under
# Wine > Programs > Kestu Graphics with their directory files and menu
# fragments, and with the desktop shortcut an executable entry in the
# desktop folder given (the home's Desktop where none is); each accepted by
# desktop-file-validate. Calendar shows its own icon, the calendar page at
# the three sizes it holds.
#   expect_desktop_entries [DESKTOP_ENTRY_FOLDER]
expect_desktop_entries() {
  local data="$CASE_HOME/.local/share" desktop=${1:-$CASE_HOME/Desktop} link id
  for link in Read_me PrintCal Calendar; do
    expect_valid_entry "$data/applications/wine/Programs/Kestu Graphics/$link.desktop"
    expect_path "$CASE_HOME/.config/menus/applications-merged/wine-Programs-Kestu Graphics-$link.menu"
  done
  for id in wine-wine wine-Programs "wine-Programs-Kestu Graphics"; do
    expect_valid_entry "$data/desktop-directories/$id.directory"
  done
  if [ "$HAS_DESKTOP" = 1 ]; then
    expect_valid_entry "$desktop/Calendar.desktop"
    [ -x "$desktop/Calendar.desktop" ] || fail "the desktop entry is not executable"
  fi
  local icon size
  icon=$(sed -n 's/^Icon=//p' "$data/applications/wine/Programs/Kestu Graphics/Calendar.desktop")
  [ -n "$icon" ] || fail "Calendar's menu entry names no icon"
  for size in 16 32 48; do
    [ "$(identify -format '%w %h' "$data/icons/hicolor/${size}x$size/apps/$icon.png" 2>/dev/null)" = "$size $size" ] ||
      fail "no $size-pixel picture of the icon $icon"
  done
}

# Points to click, in the window's client area at the display's scale.
point_in() {
  local x y width height
  read -r x y width height <<<"$(control_area "$1")"
  echo "$((x + width / 2)) $((y + height / 2))"
}
click_control() {
  # shellcheck disable=SC2046
  click_in "$MAIN_WINDOW" $(point_in "$1")
}
click_edit_end() {
  local x y width height
  read -r x y width height <<<"$(control_area Edit1)"
  click_in "$MAIN_WINDOW" $((x + width - 10)) $((y + height / 2))
}

# The window as start-up leaves it: the proposal selected, Install and Cancel.
expect_ready_window() {
  expect_window "${2:-start}" caption "$ENTER_CAPTION" selected "$1" buttons Button1 Button2
}

# Tab from the edit to Install: the edit shows its text, no longer selected.
tab_to_install() {
  keys Tab
  expect_window "install-focused" caption "$ENTER_CAPTION" edit "$1" buttons Button1 Button2
}

# The window once an installation is complete: only OK is left.
expect_finished_window() {
  wait_main_window_focus
  expect_window "finished" caption "$1" edit "$2" buttons Button3
}

# Only the program group folder is new under drive C: afterwards.
expect_untouched_drive() {
  local entries
  entries=$(cd "$DRIVE_C" && find . -mindepth 1 | sort)
  [ "$entries" = "$(sort <<<"$DRIVE_C_AT_START")" ] || fail "drive C: holds: $(tr '\n' ' ' <<<"$entries")"
}

# The program files of the medium and the batch file are in the directory.
expect_installed_into() {
  local dir=$1 windowsName=$2 file
  for file in "${MEDIUM_FILES[@]}"; do
    cmp -s "$MEDIUM/$file" "$DRIVE_C/$dir/$file" || fail "$file was not copied into $dir"
  done
  expect_path "$DRIVE_C/$dir/merge"
  printf 'xcopy /y/I a:\\*.dat %s\\merge\r\n' "$windowsName" | cmp -s - "$DRIVE_C/$dir/Merge.bat" ||
    fail "Merge.bat in $dir does not hold its one line"
  for link in Read_me PrintCal Calendar; do
    expect_path "$LINK_FOLDER/$link.lnk"
  done
}

# The end of a whole run into C:\Kestu answered Yes at the desktop question:
# the files, the batch file, both kinds of shortcut, the desktop entries and
# the finished window.
expect_whole_install_with_desktop_icon() {
  wait_for "Merge.bat" test -e "$DRIVE_C/Kestu/Merge.bat"
  expect_installed_into Kestu 'C:\Kestu'
  expect_desktop_link
  expect_desktop_entries
  # Our layer gives a text file the desktop's generic text icon.
  grep -qx 'Icon=text-x-generic' "$CASE_HOME/.local/share/applications/wine/Programs/Kestu Graphics/Read_me.desktop" ||
    fail "the read-me's entry does not name the generic text icon"
  expect_finished_window "$(installed_caption 'C:\Kestu')" "$(advice_after_yes)"
}

# A run into a new directory, from the press of Install to the desktop
# question: the information dialog answered with a key, the transfer followed.
install_into_new() {
  wait_dialog "$INFORMATION_TITLE"
  keys "$2"
  follow_transfer "$1"
  wait_dialog "$CONFIRM_TITLE"
}

# A run into an existing directory, from the press of Install: Yes to using
# it, the transfer followed, No to a desktop icon.
install_into_existing() {
  wait_dialog "$CONFIRM_TITLE"
  keys Return
  follow_transfer "$1"
  wait_dialog "$CONFIRM_TITLE"
  keys n
}

# From Install, back into the edit (Shift+Tab selects its text), C:\Kestu
# typed and installed into, as it exists.
install_again_into_kestu() {
  keys shift+Tab
  type_text 'C:\Kestu'
  click_control Button1
  install_into_existing 'C:\Kestu'
}

# The installer on one screen: its client area exactly the layout scaled to
# the desktop's resolution, centred with its frame, every text readable.
#   expect_scaled_window SIZE DPI XFT_DPI WIDTH HEIGHT
expect_scaled_window() {
  start_display "$1" "$2" "$3"
  start_window_manager; prepare_medium; start_setup
  expect_client_size "$4" "$5"
  expect_centred "the installer window" "$MAIN_WINDOW"
  expect_ready_window 'C:\Kestu' "start-$1-$2-${3:-screen}"
  tab_to_install 'C:\Kestu'
}

# From the ready window, a whole run into C:\Kestu with the default answers
# and No to the desktop icon: the transfer's bars counted at each repaint,
# the finished window read, and OK.
install_with_defaults() {
  click_control Button1
  install_into_new 'C:\Kestu' Return
  keys n
  release_final_repaint
  expect_finished_window "$(installed_caption 'C:\Kestu')" "$ADVICE_START_MENU"
  click_control Button3
  expect_exit_code 0
}

# A long path typed into the edit: the dialog that names it wraps its text,
# stays within the screen, and its buttons are there to be clicked.
#   expect_long_path_dialog PATH TITLE BUTTON_INDEX BUTTON_COUNT
expect_long_path_dialog() {
  keys shift+Tab
  type_quickly "$1"
  click_control Button1
  wait_dialog "$2"
  screenshot "$(echo "$2" | tr '[:upper:]' '[:lower:]')-${#1}"
  expect_within_screen "the dialog for a path of ${#1} characters" "$DIALOG"
  read_geometry "$DIALOG"
  [ "$CLIENT_HEIGHT" -gt "$(dialog_scaled 100)" ] ||
    fail "the dialog for a path of ${#1} characters is ${CLIENT_HEIGHT} pixels high: its text is not wrapped"
  click_dialog_button "$DIALOG" "$3" "$4"
  wait_for "the dialog \"$2\" to close when its button is clicked" window_gone "^$2\$"
  wait_main_window_focus
}

repeat() { printf "%${2}s" "" | tr ' ' "$1"; }
