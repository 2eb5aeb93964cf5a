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
)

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

# Starts the program from the medium folder under Wine and waits for its
# window to have the focus:
#   start_setup_exe [held]
# held runs SETUP_HOLD.EXE, which stops after each repaint (next_hold).
start_setup_exe() {
  local program=SETUP.EXE
  [ "${1:-}" = held ] && program=SETUP_HOLD.EXE
  HOLD_DIR="$CASE_DIR/hold"
  rm -rf "$HOLD_DIR"
  mkdir -p "$HOLD_DIR"
  # Wine names the host's root Z:. Mono and Gecko are never asked for.
  (cd "$MEDIUM" && exec env WINEPREFIX="$PREFIX" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
    KESTU_E2E_HOLD_DIR="Z:${HOLD_DIR//\//\\}" wine "$program") >>"$CASE_DIR/setup.log" 2>&1 &
  SETUP_PID=$!
  wait_main_window
}

# Ends the program, the prefix's Wine processes and server, then the window
# manager and the X server. The prefix copy (some 600 MB) is removed once
# the case has passed, and left for a look where it failed.
CASE_PASSED=0
cleanup_wine() {
  if [ -n "${PREFIX:-}" ] && [ -d "$PREFIX" ]; then
    WINEPREFIX="$PREFIX" wineserver -k 2>/dev/null
    cleanup
    WINEPREFIX="$PREFIX" wineserver --wait 2>/dev/null
    [ "$CASE_PASSED" = 1 ] && rm -rf "$PREFIX"
  else
    cleanup
  fi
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
[ -f "$SETUP_EXE" ] && [ -f "$(dirname "$SETUP_EXE")/SETUP_HOLD.EXE" ] ||
  { echo "FAIL: $SETUP_EXE or SETUP_HOLD.EXE beside it is missing: build the Windows build" >&2; exit 1; }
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
