# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the GNOME scripts: GNOME Shell with the AppIndicator extension on
# a private display and private session and system buses, its log in
# $root/shell.log. Before sourcing, set `tallyra` and `out`; after it, `watcher`,
# `items_of`, `wait_for`, `fail` and `pids` (killed at exit) are there to use.
extension=ubuntu-appindicators@ubuntu.com
packages=(gnome-shell gnome-shell-extension-appindicator xvfb xdotool imagemagick dbus libglib2.0-bin)
me=$(basename "$0")

missing=()
for pkg in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done
if [[ ${#missing[@]} -gt 0 ]]; then
    echo "$me: needs the Debian packages ${packages[*]}; missing: ${missing[*]}" >&2
    echo "    sudo apt-get install --no-install-recommends ${missing[*]}" >&2
    exit 1
fi
[[ -x $tallyra ]] || { echo "$me: no tallyra at $tallyra" >&2; exit 1; }

root=$(mktemp -d "${TMPDIR:-/tmp}/tallyra-gnome.XXXXXX")
pids=()
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
    wait 2>/dev/null || true
    cp "$root"/*.log "$out/" 2>/dev/null || true
    rm -rf "$root"
}
trap cleanup EXIT
rm -rf "$out"
mkdir -p "$out" "$root/run"
chmod 700 "$root/run"
export HOME=$root XDG_RUNTIME_DIR=$root/run XDG_CONFIG_HOME=$root/config \
    XDG_DATA_HOME=$root/data XDG_CACHE_HOME=$root/cache XDG_CURRENT_DESKTOP=GNOME NO_AT_BRIDGE=1
unset WAYLAND_DISPLAY SESSION_MANAGER

bus() { # a private bus; its address in the variable named $1
    dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$root/$1" </dev/null >/dev/null 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do [[ -s $root/$1 ]] && break; sleep 0.05; done
    export "$1=$(head -n1 "$root/$1")"
}
Xvfb -displayfd 3 -screen 0 1600x900x24 -nolisten tcp 3>"$root/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [[ -s $root/display ]] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$root/display")"
bus DBUS_SESSION_BUS_ADDRESS
# GNOME Shell wants a system bus (logind) and gives up without one.
bus DBUS_SYSTEM_BUS_ADDRESS

gsettings set org.gnome.shell disable-user-extensions false
gsettings set org.gnome.shell enabled-extensions "['$extension']"
# The extension logs its debug lines too, so a complaint about the item is seen.
G_MESSAGES_DEBUG=Ubuntu-AppIndicators \
    gnome-shell --x11 --replace --sm-disable >"$root/shell.log" 2>&1 &
pids+=($!)

watcher() {
    gdbus call --session -d org.kde.StatusNotifierWatcher -o /StatusNotifierWatcher \
        -m org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher "$1" 2>/dev/null
}
# The items the watcher lists for process $1, whichever name they were registered by.
items_of() {
    local item name
    for item in $(watcher RegisteredStatusNotifierItems | grep -o "'[^']*'" | tr -d "'"); do
        name=${item%%[@/]*}
        gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
            -m org.freedesktop.DBus.GetConnectionUnixProcessID "$name" 2>/dev/null \
            | grep -q "^(uint32 $1,)$" && echo "$item"
    done
}
wait_for() { # seconds, command...
    local seconds=$1; shift
    for _ in $(seq $((seconds * 10))); do "$@" && return 0; sleep 0.1; done
    return 1
}
fail() { echo "FAIL: $*; logs in $out" >&2; exit 1; }
