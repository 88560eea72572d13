#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Tallyra in GNOME Shell's top bar with the AppIndicator extension, on a
# private display and private session and system buses: is the item shown
# with its count as the label, does the label follow typing, and is the item
# back after the extension is switched off and on (GNOME does that at every
# screen lock)? Screenshots of the top bar go to $OUT (default ./gnome-panel).
#
# Needs: gnome-shell gnome-shell-extension-appindicator xvfb xdotool
# imagemagick dbus-x11, and a built tallyra (build/default by default).
#   bench/gnome_panel.sh [path/to/tallyra]
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
tallyra=${1:-$here/build/default/src/app/tallyra}
out=${OUT:-$PWD/gnome-panel}
extension=ubuntu-appindicators@ubuntu.com
for tool in gnome-shell Xvfb xdotool import dbus-daemon gdbus gsettings; do
    command -v "$tool" >/dev/null || { echo "gnome_panel.sh: $tool is missing" >&2; exit 1; }
done
[[ -x $tallyra ]] || { echo "gnome_panel.sh: no tallyra at $tallyra" >&2; exit 1; }

root=$(mktemp -d "${TMPDIR:-/tmp}/tallyra-gnome.XXXXXX")
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$root"
}
trap cleanup EXIT
mkdir -p "$out" "$root/run"
chmod 700 "$root/run"
export HOME=$root XDG_RUNTIME_DIR=$root/run XDG_CONFIG_HOME=$root/config \
    XDG_DATA_HOME=$root/data XDG_CACHE_HOME=$root/cache XDG_CURRENT_DESKTOP=GNOME
unset WAYLAND_DISPLAY SESSION_MANAGER

bus() { # a private bus; its address in the variable named $1
    dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$root/$1" </dev/null >/dev/null &
    pids+=($!)
    for _ in $(seq 100); do [[ -s $root/$1 ]] && break; sleep 0.05; done
    export "$1=$(head -n1 "$root/$1")"
}
Xvfb -displayfd 3 -screen 0 1600x900x24 -nolisten tcp 3>"$root/display" &
pids+=($!)
for _ in $(seq 100); do [[ -s $root/display ]] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$root/display")"
bus DBUS_SESSION_BUS_ADDRESS
# GNOME Shell wants a system bus (logind) and gives up without one.
bus DBUS_SYSTEM_BUS_ADDRESS

gsettings set org.gnome.shell disable-user-extensions false
gsettings set org.gnome.shell enabled-extensions "['$extension']"
gnome-shell --x11 --replace --sm-disable >"$root/shell.log" 2>&1 &
pids+=($!)

watcher() {
    gdbus call --session -d org.kde.StatusNotifierWatcher -o /StatusNotifierWatcher \
        -m org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher "$1" 2>/dev/null
}
wait_for() { # seconds, command...
    local seconds=$1; shift
    for _ in $(seq $((seconds * 10))); do "$@" && return 0; sleep 0.1; done
    return 1
}
registered() { watcher RegisteredStatusNotifierItems | grep -q "StatusNotifierItem-$tallyra_pid-"; }
shot() { import -window root -crop 1600x40+0+0 +repage "$out/$1.png"; echo "  $out/$1.png"; }
stored() {
    "$tallyra" defaults list | grep -o '^typing_record_[^ =:]*' | head -n1 | xargs -r "$tallyra" defaults read \
        | grep -o '"dailyCount": *[0-9]*' | grep -o '[0-9]*$'
}

wait_for 60 watcher IsStatusNotifierHostRegistered || { echo "no host; see $root/shell.log" >&2; exit 1; }
"$tallyra" >"$root/tallyra.log" 2>&1 &
tallyra_pid=$!
pids+=($tallyra_pid)
wait_for 20 registered || { echo "FAIL: the item did not register" >&2; exit 1; }
echo "registered"
sleep 1
shot gnome-0
xdotool type --delay 20 "hello world"
sleep 1
echo "stored count $(stored) (typed 11)"
shot gnome-11

gnome-extensions disable "$extension" 2>/dev/null || gsettings set org.gnome.shell enabled-extensions "[]"
sleep 2
gnome-extensions enable "$extension" 2>/dev/null || gsettings set org.gnome.shell enabled-extensions "['$extension']"
wait_for 20 watcher IsStatusNotifierHostRegistered || { echo "FAIL: no host after the toggle" >&2; exit 1; }
wait_for 20 registered || { echo "FAIL: the item did not come back after the toggle" >&2; exit 1; }
echo "back after the extension was switched off and on"
sleep 1
shot gnome-restarted
echo "Look at the screenshots: one number (the label), none drawn into the icon."
