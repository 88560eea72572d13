#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# How often GNOME Shell's AppIndicator extension drops Tallyra's item just
# after it registers: Tallyra started STARTS times (default 20) in one shell
# while LOAD busy loops (default: one per core) compete for the processors.
# A drop is the watcher's StatusNotifierItemUnregistered for a Tallyra still
# running; each start is watched for 7 s. Too heavy for CI; by hand:
#   bench/gnome_starts.sh [STARTS] [path/to/tallyra]
# A screenshot of the top bar after each start and the logs go to $OUT
# (default ./gnome-starts).
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
starts=${1:-20}
tallyra=${2:-$here/build/default/src/app/tallyra}
out=${OUT:-$PWD/gnome-starts}
load=${LOAD:-$(nproc)}
source "$here/bench/gnome_session.sh"

registered() { [[ -n $(items_of "$1") ]]; }
bar=600x30+1000+0
shot() { import -window root -crop $bar +repage "$out/$1.png"; }
differ() { compare -metric AE "$out/$1.png" "$out/$2.png" null: 2>&1 | cut -d' ' -f1 || true; }
shown() { shot "$1"; (($(differ "$1" empty) > 30)); }
hidden() { shot "$1"; (($(differ "$1" empty) < 10)); }
ms() { echo $(($(date +%s%N) / 1000000)); }
# The watcher's drops of item $1, from the signal log.
drops() {
    awk -v item="\"$1\"" '
        /member=StatusNotifierItemUnregistered/ { unregistered = 1; next }
        unregistered && index($0, item) { n++ }
        { unregistered = 0 }
        END { print n + 0 }' "$root/signals.log"
}

wait_for 60 watcher IsStatusNotifierHostRegistered >/dev/null || fail "no StatusNotifierHost from the extension"
wait_for 60 grep -q "GNOME Shell started" "$root/shell.log" || fail "the shell did not finish starting"
dbus-monitor --session "type='signal',interface='org.kde.StatusNotifierWatcher'" >"$root/signals.log" 2>&1 &
pids+=($!)
# The empty bar, once it holds still.
settled() { shot empty; sleep 1; hidden empty-again; }
wait_for 30 settled || fail "the top bar does not settle"

for _ in $(seq "$load"); do
    (while :; do :; done) &
    pids+=($!)
done

dropped_starts=0 all_drops=0
for i in $(seq "$starts"); do
    "$tallyra" >>"$root/tallyra.log" 2>&1 &
    pid=$!
    begin=$(ms)
    wait_for 20 registered "$pid" || fail "start $i: the item did not register"
    registered_ms=$(($(ms) - begin))
    item=$(items_of "$pid" | head -n1)
    sleep 7
    # Stopped before it is counted, so its own leaving is not a drop.
    n=$(drops "$item")
    wait_for 10 shown "start-$i" || fail "start $i: the item is not in the top bar"
    kill -TERM "$pid"
    wait "$pid" || fail "start $i: tallyra ended with status $?"
    wait_for 10 hidden "gone-$i" || fail "start $i: the item stays in the top bar after tallyra ended"
    echo "start $i: $item registered after $registered_ms ms, dropped $n time(s)"
    ((n == 0)) || dropped_starts=$((dropped_starts + 1))
    all_drops=$((all_drops + n))
done
races=$(grep -c "While initalizing proxy for " "$root/shell.log" || true)
echo "dropped at $dropped_starts of $starts starts ($all_drops drops; the shell logged $races failed reads of the item)"
echo "load: $load busy loops; the machine's load average then: $(cut -d' ' -f1-3 /proc/loadavg)"
