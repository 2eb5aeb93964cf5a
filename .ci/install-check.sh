#!/usr/bin/env bash
# Run as the user newcomer in the home of a stock desktop by stock-desktop.sh,
# beside the unpacked medium: installs through the window and exits with
# setup's exit code.
# Drives the installer as a person would, on a screen of 96 pixels per inch,
# where the window's client area is laid out at 0.8 of its design (no window
# manager: clicks go to the window under the pointer, keys to the focus).
set -u
title="Kestu Calendar Reminder Program Installation "
step() { echo "step: $*"; }
wait_for() {  # description, command...
  local what=$1; shift
  for i in $(seq 1 600); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  echo "timed out waiting for $what"; exit 1
}
window() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 | grep .; }
answer() {  # dialog title, key
  wait_for "the dialog $1" window "$1"
  local dialog; dialog=$(window "$1")
  xdotool windowfocus --sync "$dialog" key "$2"
}

Xvfb :79 -screen 0 1280x1024x24 -dpi 96 -nolisten tcp >xvfb.log 2>&1 & xpid=$!
trap 'kill $xpid 2>/dev/null' EXIT
export DISPLAY=:79
wait_for "the X server" xdotool getdisplaygeometry

step "setup started from the unpacked medium"
ldd medium/setup
(cd medium && exec ./setup) >setup.log 2>&1 & setup=$!
wait_for "the installer window" window "$title"
main=$(window "$title")
step "Install"
xdotool mousemove --window "$main" 120 157 click 1
answer Information Return
answer Confirm y
wait_for "Merge.bat" test -s .wine/drive_c/Kestu/Merge.bat
step "OK"
sleep 0.5
xdotool mousemove --window "$main" 248 157 click 1
for i in $(seq 1 300); do kill -0 $setup 2>/dev/null || break; sleep 0.1; done
kill -0 $setup 2>/dev/null && { echo "setup did not end after OK"; exit 1; }
wait $setup; rc=$?
step "setup ended with exit code $rc"
cat setup.log
exit $rc
