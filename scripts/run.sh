#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds Tallyra and starts it. In a desktop session
# (X11 or Wayland) it simply starts there. Without one it starts a virtual
# display (Xvfb) with a panel (trayer) and a session bus, runs Tallyra in it
# and says how to look at it and how to stop it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh run
cmake --preset default >/dev/null
# Only what running needs; the tests and benchmarks are scripts/test.sh's.
cmake --build --preset default -j "$(nproc)" --target tallyra
tallyra=$PWD/build/default/src/app/tallyra

if [[ -n "${WAYLAND_DISPLAY:-}" || -n "${DISPLAY:-}" ]]; then
    exec "$tallyra" "$@"
fi

state=$(mktemp -d "${TMPDIR:-/tmp}/tallyra-run.XXXXXX")
pids=()
stop() {
    trap - EXIT INT TERM
    if [[ -n "${tallyra_pid:-}" ]] && kill -TERM "$tallyra_pid" 2>/dev/null; then wait "$tallyra_pid" 2>/dev/null || true; fi
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$state"
}
trap stop EXIT
# The display, bus and panel run in sessions of their own so that Ctrl+C reaches
# only Tallyra and this script: Tallyra must end (and store its count) before
# its display goes away.
trap 'exit 0' INT TERM

setsid Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$state/display" >"$state/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [[ -s "$state/display" ]] && break; sleep 0.1; done
[[ -s "$state/display" ]] || { echo "run.sh: Xvfb did not start (see $state/xvfb.log)" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$state/display")"
unset WAYLAND_DISPLAY
# The private session gets a runtime directory of its own, as a login would.
export XDG_RUNTIME_DIR="$state/run"
mkdir -m 0700 "$XDG_RUNTIME_DIR"

setsid dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$state/bus" </dev/null >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [[ -s "$state/bus" ]] && break; sleep 0.1; done
export DBUS_SESSION_BUS_ADDRESS
DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$state/bus")

setsid trayer --edge top --align right --widthtype request --height 24 --SetDockType true >"$state/trayer.log" 2>&1 &
pids+=($!)
sleep 0.5

QT_QPA_PLATFORM=xcb "$tallyra" "$@" &
tallyra_pid=$!
cat <<TEXT
Tallyra runs on the virtual display $DISPLAY (no desktop session here), docked in the
trayer panel at the top right of the screen. It counts the key-downs of that display.

  Type something:   DISPLAY=$DISPLAY xdotool type hello
  Take a picture:   DISPLAY=$DISPLAY import -window root tallyra.png
  Stored records:   $tallyra defaults list

Stop it with Ctrl+C here (or: kill $$); Tallyra stores what it counted before it ends.
TEXT
wait "$tallyra_pid"
