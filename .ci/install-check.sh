#!/usr/bin/env bash
# Run as the user newcomer in the home of a stock desktop by stock-desktop.sh,
# beside the unpacked medium and window-texts.sh (tests/support/): installs
# through the window and exits with setup's exit code.
# Drives the installer by the keyboard, as a person does (README, "Keys"):
# at start the edit has the focus; Tab moves it to Install, and Return
# presses the focused button; in the dialogs Return presses the default
# button and Y answers a question Yes. There is no window manager, so each
# window is given the focus before its keys.
set -u
. ./window-texts.sh
step() { echo "step: $*"; }
wait_for() {  # description, command...
  local what=$1; shift
  for i in $(seq 1 600); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  echo "timed out waiting for $what"; exit 1
}
window() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 | grep .; }
# Keys to window TITLE once it is shown: press TITLE KEY...
press() {
  wait_for "the window \"$1\"" window "$1"
  local target; target=$(window "$1")
  shift
  xdotool windowfocus --sync "$target" key --delay 50 "$@"
}

Xvfb :79 -screen 0 1280x1024x24 -dpi 96 -nolisten tcp >xvfb.log 2>&1 & xpid=$!
trap 'kill $xpid 2>/dev/null' EXIT
export DISPLAY=:79
wait_for "the X server" xdotool getdisplaygeometry

step "setup started from the unpacked medium"
ldd medium/setup
(cd medium && exec ./setup) >setup.log 2>&1 & setup=$!
step "Install: Tab from the edit, Return"
press "$WINDOW_TITLE" Tab Return
step "OK to the new directory: Return"
press "$INFORMATION_TITLE" Return
step "Yes to the desktop icon: Y"
press "$CONFIRM_TITLE" y
wait_for "Merge.bat" test -s .wine/drive_c/Kestu/Merge.bat
# The finished window shows OK alone: Tab finds it.
step "OK: Tab, Return"
wait_for "the desktop question to close" eval '! window "$CONFIRM_TITLE"'
press "$WINDOW_TITLE" Tab Return
for i in $(seq 1 300); do kill -0 $setup 2>/dev/null || break; sleep 0.1; done
kill -0 $setup 2>/dev/null && { echo "setup did not end after OK"; exit 1; }
wait $setup; rc=$?
step "setup ended with exit code $rc"
cat setup.log
exit $rc
