#!/usr/bin/env bash
# SETUP.EXE's size, and start-up under Wine: SETUP.EXE against a bare Win32
# window of the form's size, both under Wine, and the Linux setup against the
# same bare window under Wine; each the time from process start to the window
# mapped, the median of RUNS runs (default 30) on a private Xvfb, printed by
# startup_bench.
#
#   bench/wine-startup.sh BUILD BUILD_WINDOWS [RUNS] [ROUNDS]
#
# Each comparison is made ROUNDS times (default 5), each round with an X
# server and a Wine server of its own. The same program's median moves by up
# to a fifth from one such round to the next, more than between the runs of
# one round: the figure is the median of the rounds' ratios.
#
# BUILD holds startup_bench, setup and the medium; BUILD_WINDOWS SETUP.EXE and
# startup_bare_win32.exe. Every run uses one copy of a prefix laid out by Wine
# (tests/support/wine-prefix.sh; the template is kept in BUILD/bench), with a
# home of its own, and the programs start from one medium folder.
#
# The Wine server is warm: started before the runs and kept for all of them,
# so that Wine's own start (its server, services and explorer, a second and
# more, whatever the program) is left out and each run times the program's
# start under Wine. A person who opens SETUP.EXE from a Wine session has
# that; the first Windows program of a session waits for Wine's start too.
set -euo pipefail
usage() { echo "usage: bench/wine-startup.sh BUILD BUILD_WINDOWS [RUNS] [ROUNDS]" >&2; exit 2; }
[ $# -ge 2 ] || usage
build=$(cd "$1" && pwd)
windows=$(cd "$2" && pwd)
runs=${3:-30}
rounds=${4:-5}
[[ $runs =~ ^[1-9][0-9]*$ && $rounds =~ ^[1-9][0-9]*$ ]] || usage
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../tests/support/wine-prefix.sh"

bench=$build/bench/startup_bench
setup=$build/installer/setup
setupExe=$windows/installer/SETUP.EXE
bare=$windows/bench/startup_bare_win32.exe
for file in "$bench" "$setup" "$build/medium" "$setupExe" "$bare"; do
  [ -e "$file" ] || { echo "wine-startup.sh: $file is missing; build it first (bench/README.md)" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/wine-startup-XXXXXX")
export HOME=$work/home WINEPREFIX=$work/prefix WINEDEBUG=-all
export XDG_DATA_HOME=$HOME/.local/share XDG_CONFIG_HOME=$HOME/.config XDG_CACHE_HOME=$HOME/.cache
# The prefix goes only once its server has ended.
stop_wine() { wineserver -k >/dev/null 2>&1 || true; wineserver --wait >/dev/null 2>&1 || true; }
trap 'stop_wine; rm -rf "$work"' EXIT

wine_prefix_template "$build/wine-prefix-template"
wine_prefix_copy "$build/wine-prefix-template" "$WINEPREFIX" "$HOME"
mkdir -p "$work/medium"
cp "$build/medium"/* "$setup" "$setupExe" "$work/medium/"

echo "SETUP.EXE: $(stat -c %s "$setupExe" | sed ':a;s/\B[0-9]\{3\}\>/,&/;ta') bytes"
echo "$runs runs each, in each of $rounds rounds"
# Each round on an X server of its own, with a server of its own: Wine's
# explorer stays with the display it first drew on.
for program in "$work/medium/SETUP.EXE" "$work/medium/setup"; do
  ratios=()
  for ((round = 1; round <= rounds; ++round)); do
    wineserver -p
    # Wine's explorer says so when the bench takes its X server away.
    figures=$("$bench" "$program" "$bare" "$work/medium" "$WINEPREFIX" "$runs" \
      2> >(grep -Ev '^X connection to .* broken|^XIO: +fatal IO error|^ +after [0-9]+ requests' >&2))
    stop_wine
    grep -v '^runs each:' <<<"$figures" | sed "s/^/round $round, /"
    ratios+=("$(sed -n 's/^start to map, .*, ratio \([0-9.]*\)$/\1/p' <<<"$figures")")
  done
  echo "start to map, median of the rounds' ratios: $(printf '%s\n' "${ratios[@]}" | sort -n | sed -n "$(((rounds + 1) / 2))p")"
done
