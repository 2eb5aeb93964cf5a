#!/usr/bin/env bash
# Runs a test program of the Windows build under Wine: CTest's emulator for
# build-windows (CMAKE_CROSSCOMPILING_EMULATOR).
#
#   run-under-wine.sh TEMPLATE PROGRAM [ARGUMENT...]
#
# Each run gets a copy of its own of the prefix TEMPLATE holds (laid out once,
# tests/support/wine-prefix.sh) and a home of its own, so that runs started
# at once share nothing and none of them reaches the caller's ~/.wine, menus
# or desktop. The program's output is passed through and its exit code
# returned; the copy is removed once Wine's server for it has ended.
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: run-under-wine.sh TEMPLATE PROGRAM [ARGUMENT...]" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/support/wine-prefix.sh
. "$here/../wine-prefix.sh"
template=$1
shift

run=$(mktemp -d "${TMPDIR:-/tmp}/kestu-wine-run-XXXXXX")
# Wine's menu publisher is not started: run in the background after every link
# the shell saves, it would rewrite the user's Shell Folders and hold the links
# open while a test puts the machine back.
export WINEPREFIX="$run/prefix" HOME="$run/home" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export XDG_DATA_HOME="$HOME/.local/share" XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache"
# The tests are headless: Wine opens no display for them.
unset DISPLAY WAYLAND_DISPLAY
# Wine names host files in the locale's character set: in C or POSIX, ASCII
# alone, and a folder named with an accented letter cannot be made. The tests'
# Wine uses UTF-8, as a desktop's locale does, whatever the caller's.
export LC_ALL=C.UTF-8
finish() {
  wineserver --wait 2>/dev/null || true
  rm -rf "$run"
}
trap finish EXIT

wine_prefix_template "$template"
wine_prefix_copy "$template" "$WINEPREFIX" "$HOME"
status=0
wine "$@" || status=$?
exit "$status"
