# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the scripts that run Tallyra in a real desktop: checks the Debian
# packages in `packages` and the program at `tallyra`, makes a private home
# (`root`, removed at exit with `pids` killed and the logs copied to `out`),
# and starts a private display and private session and system buses. A
# desktop's own environment (XDG_DATA_DIRS and the like) is exported before
# sourcing, so the buses see it. After it, `wait_for` and `fail` are there.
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

root=$(mktemp -d "${TMPDIR:-/tmp}/tallyra-desktop.XXXXXX")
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
    XDG_DATA_HOME=$root/data XDG_CACHE_HOME=$root/cache NO_AT_BRIDGE=1
unset WAYLAND_DISPLAY SESSION_MANAGER

bus() { # a private bus; its address in the variable named $1
    dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$root/$1" </dev/null >/dev/null 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do [[ -s $root/$1 ]] && break; sleep 0.05; done
    export "$1=$(head -n1 "$root/$1")"
}
wait_for() { # seconds, command...
    local seconds=$1; shift
    for _ in $(seq $((seconds * 10))); do "$@" && return 0; sleep 0.1; done
    return 1
}
fail() { echo "FAIL: $*; screenshots and logs in $out" >&2; exit 1; }

Xvfb -displayfd 3 -screen 0 1600x900x24 -nolisten tcp 3>"$root/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [[ -s $root/display ]] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$root/display")"
bus DBUS_SESSION_BUS_ADDRESS
# The desktops ask logind; a private bus answers that nobody is there.
bus DBUS_SYSTEM_BUS_ADDRESS
