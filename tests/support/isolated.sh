#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs one test program in a world of its own: a temporary HOME and XDG
# directories, no inherited display, bus or emulator, and only the services
# asked for with --with (xvfb, dbus, keyring, firestore, auth, oauth).
set -euo pipefail

services=()
while [[ $# -gt 0 ]]; do
    case "$1" in
        --with) services+=("$2"); shift 2 ;;
        --) shift; break ;;
        *) echo "isolated.sh: unknown argument $1" >&2; exit 2 ;;
    esac
done
[[ $# -gt 0 ]] || { echo "isolated.sh: no command given" >&2; exit 2; }

root=$(mktemp -d "${TMPDIR:-/tmp}/tallyra-test.XXXXXX")
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$root"
}
trap cleanup EXIT

export HOME="$root/home"
export XDG_DATA_HOME="$HOME/.local/share"
export XDG_CONFIG_HOME="$HOME/.config"
export XDG_CACHE_HOME="$HOME/.cache"
export XDG_STATE_HOME="$HOME/.local/state"
export XDG_RUNTIME_DIR="$root/run"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
export TMPDIR="$root"
unset DISPLAY WAYLAND_DISPLAY XDG_SESSION_TYPE DBUS_SESSION_BUS_ADDRESS DBUS_SYSTEM_BUS_ADDRESS XDG_SESSION_ID \
      FIRESTORE_EMULATOR_HOST FIREBASE_AUTH_EMULATOR_HOST TALLYRA_OAUTH_SERVER TALLYRA_INPUT SESSION_MANAGER
export QT_QPA_PLATFORM=offscreen
# Without "--with dbus" no bus answers: never the machine's own system bus.
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$root/no-system-bus"

start_bus() { # starts a new private bus and exports its address in the variable named $1
    local out="$root/bus.$1"
    # Not in a subshell, so that cleanup knows the daemon.
    dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$out" </dev/null >/dev/null &
    pids+=($!)
    for _ in $(seq 100); do [[ -s "$out" ]] && break; sleep 0.05; done
    [[ -s "$out" ]] || { echo "isolated.sh: dbus-daemon did not start" >&2; exit 1; }
    export "$1=$(head -n1 "$out")"
}

start_keyring() {
    local out="$root/keyring.env"
    printf 'tallyra-test' | gnome-keyring-daemon --unlock --components=secrets --daemonize >"$out" 2>"$root/keyring.log" ||
        { echo "isolated.sh: gnome-keyring-daemon did not start" >&2; cat "$root/keyring.log" >&2; exit 1; }
    local pid
    pid=$(sed -n 's/^GNOME_KEYRING_PID=//p' "$out")
    [[ -n "$pid" ]] && pids+=("$pid")
    for _ in $(seq 100); do
        dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
            string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true' && return 0
        sleep 0.05
    done
    echo "isolated.sh: the Secret Service did not appear on the session bus" >&2
    exit 1
}

need_fixture() {
    local env="${TALLYRA_FIXTURE_DIR:-}/$1.env"
    if [[ ! -f "$env" ]]; then
        echo "isolated.sh: the $1 fixture is not running ($env is missing); run the test through ctest" >&2
        exit 1
    fi
    # shellcheck disable=SC1090
    source "$env"
}

for service in "${services[@]}"; do
    case "$service" in
        xvfb)
            command -v Xvfb >/dev/null || { echo "isolated.sh: Xvfb is missing (package xvfb)" >&2; exit 1; }
            Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$root/display" &
            pids+=($!)
            for _ in $(seq 200); do [[ -s "$root/display" ]] && break; sleep 0.05; done
            [[ -s "$root/display" ]] || { echo "isolated.sh: Xvfb did not start" >&2; exit 1; }
            export DISPLAY=":$(head -n1 "$root/display")"
            export QT_QPA_PLATFORM=xcb
            ;;
        dbus)
            command -v dbus-daemon >/dev/null || { echo "isolated.sh: dbus-daemon is missing (package dbus)" >&2; exit 1; }
            start_bus DBUS_SESSION_BUS_ADDRESS
            start_bus DBUS_SYSTEM_BUS_ADDRESS
            ;;
        keyring)
            # An unlocked Secret Service of the test's own home, on its session bus.
            [[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ]] || { echo "isolated.sh: keyring needs dbus before it" >&2; exit 2; }
            command -v gnome-keyring-daemon >/dev/null || { echo "isolated.sh: gnome-keyring-daemon is missing (package gnome-keyring)" >&2; exit 1; }
            start_keyring
            ;;
        firestore|auth|oauth) need_fixture "$service" ;;
        *) echo "isolated.sh: unknown service $service" >&2; exit 2 ;;
    esac
done

set +e
"$@"
status=$?
exit $status
