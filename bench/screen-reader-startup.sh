#!/usr/bin/env bash
# What a screen reader costs setup, and what its absence costs nobody:
#   1. start-up (process start to the window mapped, bench/startup_bench
#      against the bare FLTK window, RUNS runs) with no session bus and with
#      a session bus whose accessibility bus says a screen reader is in use,
#      in turn for ROUNDS rounds (default 5); the bridge starts only after
#      the window is active, so both must map alike (within 1 ms);
#   2. with a window manager and that bus, setup left at its first state:
#      its peak memory (VmHWM) once the whole accessible tree has been read
#      over the bus, against the same run with NO_AT_BRIDGE=1 (no bridge
#      loaded), and how often the idle process wakes (poll and select calls
#      of all its threads in IDLE_SECONDS, strace -c) in each.
#
#   [ROUNDS=5] [MEMORY_RUNS=3] [IDLE_SECONDS=5] bench/screen-reader-startup.sh BUILD [RUNS]
#
# BUILD holds startup_bench, startup_bare, setup and the medium
# (bench/README.md). Everything runs in a temporary home with a runtime
# folder and a session bus of its own; the caller's bus is never asked.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: bench/screen-reader-startup.sh BUILD [RUNS]" >&2; exit 2; }
build=$(cd "$1" && pwd)
runs=${2:-20}
rounds=${ROUNDS:-5}
memoryRuns=${MEMORY_RUNS:-3}
idleSeconds=${IDLE_SECONDS:-5}

bench=$build/bench/startup_bench
bare=$build/bench/startup_bare
setup=$build/installer/setup
for file in "$bench" "$bare" "$setup" "$build/medium"; do
  [ -e "$file" ] || { echo "screen-reader-startup.sh: $file is missing; build it first (bench/README.md)" >&2; exit 1; }
done
for program in dbus-daemon Xvfb openbox xdotool strace /usr/libexec/at-spi-bus-launcher; do
  command -v "$program" >/dev/null || { echo "screen-reader-startup.sh: $program is not installed" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/screen-reader-startup-XXXXXX")
export HOME=$work/home XDG_RUNTIME_DIR=$work/runtime
export XDG_DATA_HOME=$HOME/.local/share XDG_CONFIG_HOME=$HOME/.config XDG_CACHE_HOME=$HOME/.cache
export XDG_STATE_HOME=$HOME/.local/state
unset DBUS_SESSION_BUS_ADDRESS XAUTHORITY NO_AT_BRIDGE
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$work/medium"
chmod 700 "$XDG_RUNTIME_DIR"
cp "$build/medium"/* "$setup" "$work/medium/"

started=()
stop_started() {
  local pid
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${started[@]}"; do wait "$pid" 2>/dev/null || true; done
  started=()
}
trap 'stop_started; rm -rf "$work"' EXIT

# The session bus; the accessibility bus starts on it when first asked for.
start_session_bus() {
  GSETTINGS_BACKEND=memory dbus-daemon --session --nofork --nopidfile --print-address=3 \
    3>"$work/bus-address" >"$work/bus.log" 2>&1 &
  started+=($!)
  until [ -s "$work/bus-address" ]; do sleep 0.05; done
  DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus-address")
  export DBUS_SESSION_BUS_ADDRESS
  /usr/bin/python3 - <<'PYTHON'
from gi.repository import Gio, GLib
bus = Gio.bus_get_sync(Gio.BusType.SESSION)
bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
              GLib.Variant("(ssv)", ("org.a11y.Status", "IsEnabled", GLib.Variant("b", True))),
              None, Gio.DBusCallFlags.NONE, 10000)
PYTHON
}

# startup_bench, run by the command given (env with its settings); its Xvfb
# takes the first free display, saying so of each taken one.
start_up_bench() {
  "$@" "$bench" "$work/medium/setup" "$bare" "$work/medium" "$work/prefix" "$runs" 2> >(grep -v '^_XSERVTrans' >&2)
}

# The medians startup_bench printed: "SETUP_MS BARE_MS".
medians() { sed -n 's/^start to map, median: setup \([0-9.]*\) ms, bare window \([0-9.]*\) ms.*/\1 \2/p'; }

median() { sort -n | awk '{ value[NR] = $1 } END { print value[int((NR + 1) / 2)] }'; }

# The two settings take turns, round after round, so that the load of a
# shared machine weighs on both alike; the bus runs throughout and only the
# environment tells setup of it (no socket in XDG_RUNTIME_DIR).
start_session_bus
echo "== start-up: $rounds rounds of $runs runs each, without and with a session bus whose accessibility is enabled"
: >"$work/differences"
for round in $(seq "$rounds"); do
  read -r without withoutBare < <(start_up_bench env -u DBUS_SESSION_BUS_ADDRESS | medians)
  read -r with withBare < <(start_up_bench env | medians)
  awk -v round="$round" -v without="$without" -v withoutBare="$withoutBare" -v with="$with" -v withBare="$withBare" \
    'BEGIN { printf "round %d: without the bus setup %.1f ms, bare window %.1f ms (%+.1f); with it setup %.1f ms, bare window %.1f ms (%+.1f)\n", round, without, withoutBare, without - withoutBare, with, withBare, with - withBare
             printf "%.2f\n", (with - withBare) - (without - withoutBare) > "/dev/stderr" }' 2>>"$work/differences"
done
# Each run of startup_bench alternates setup and the bare window, so setup's
# lead over the bare window is what the machine's drift leaves alone.
printf 'setup over the bare window, with the bus less without, median of the rounds: %+.1f ms\n' \
  "$(median <"$work/differences")"

# Part 2: a desktop of its own, with a window manager, so that the window
# is really activated and the bridge starts.
Xvfb -displayfd 3 -screen 0 1024x768x24 -dpi 96 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
started+=($!)
until [ -s "$work/display" ]; do sleep 0.05; done
export DISPLAY=":$(tr -d '[:space:]' <"$work/display")"
openbox --sm-disable >"$work/wm.log" 2>&1 &
started+=($!)
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do sleep 0.05; done

# Reads every object of setup's tree over the bus (names, roles, states,
# texts), as a screen reader does on meeting a window; fails after a while
# where setup never appears on the bus.
read_tree() {
  /usr/bin/python3 - "$1" <<'PYTHON'
import sys, time
import gi
gi.require_version("Atspi", "2.0")
from gi.repository import Atspi
pid = int(sys.argv[1])
def find():
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(index)
        if app is not None and app.get_process_id() == pid:
            return app
    return None
deadline = time.monotonic() + 30
app = find()
while app is None and time.monotonic() < deadline:
    time.sleep(0.1)
    app = find()
if app is None:
    sys.exit("setup is not on the accessibility bus")
count = 0
def visit(accessible):
    global count
    count += 1
    accessible.get_name(); accessible.get_role_name(); accessible.get_state_set()
    if "Text" in accessible.get_interfaces():
        Atspi.Text.get_text(accessible, 0, Atspi.Text.get_character_count(accessible))
    for index in range(accessible.get_child_count()):
        child = accessible.get_child_at_index(index)
        if child is not None:
            visit(child)
visit(app)
print(count)
PYTHON
}

# One run of setup at its first state: "PEAK_KIB WAKE_UPS", the wake-ups
# counted over IDLE_SECONDS once the window is up (and, with the bridge,
# once its tree has been read).
measure_idle() {
  local bridge=$1 pid window="" objects wakeups
  (cd "$work/medium" && if [ "$bridge" = off ]; then export NO_AT_BRIDGE=1; fi &&
    exec env WINEPREFIX="$work/prefix" ./setup) >>"$work/setup.log" 2>&1 &
  pid=$!
  started+=("$pid")
  for _ in $(seq 300); do
    window=$(xdotool search --onlyvisible --class '^setup$' 2>/dev/null | head -n 1) && [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || { echo "setup showed no window" >&2; exit 1; }
  if [ "$bridge" = on ]; then
    objects=$(read_tree "$pid") || exit 1
    [ "$objects" -gt 1 ] || { echo "setup's tree holds $objects objects" >&2; exit 1; }
  else
    sleep 2
  fi
  sleep 1
  timeout -s INT "$idleSeconds" strace -f -c -o "$work/strace" -e trace=poll,ppoll,select,pselect6 -p "$pid" \
    2>/dev/null || true
  wakeups=$(awk '$NF == "total" { print $4 } END {}' "$work/strace")
  echo "$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status") ${wakeups:-0}"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
}

echo "== memory and idle wake-ups, $memoryRuns runs each, $idleSeconds s idle"
for bridge in on off; do
  : >"$work/idle-$bridge"
  for _ in $(seq "$memoryRuns"); do measure_idle "$bridge" >>"$work/idle-$bridge"; done
done
for bridge in on off; do
  label="bridge serving"
  [ "$bridge" = on ] || label="NO_AT_BRIDGE=1"
  printf '%-15s peak memory (VmHWM) %s KiB, poll/select calls in %s s: %s\n' "$label:" \
    "$(cut -d' ' -f1 "$work/idle-$bridge" | median)" "$idleSeconds" "$(cut -d' ' -f2 "$work/idle-$bridge" | median)"
done
if [ -s "$work/setup.log" ]; then
  echo "setup printed:" >&2
  head -n 5 "$work/setup.log" >&2
  exit 1
fi
