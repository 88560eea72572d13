#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Writes cmake/tallyra-code-order.txt: the functions of the program that run
# while it starts, docks in a tray, idles and counts a few keys, one mangled
# name a line. The program is linked with them side by side (src/app's
# CMakeLists.txt), so the pages of its code that stay resident at idle are
# these and not nearly all of them. Run again after larger changes to the
# start or the key path; names that no longer exist are passed over.
#     bench/code_order.sh [build/default/src/app/tallyra]
set -euo pipefail
cd "$(dirname "$0")/.."
tallyra=$(realpath "${1:-build/default/src/app/tallyra}")
order=$PWD/cmake/tallyra-code-order.txt
out=${TMPDIR:-/tmp}/tallyra-code-order
packages=(valgrind xvfb trayer x11-utils dbus xdotool)
source bench/desktop_session.sh

trayer --edge top --align right --widthtype request --height 24 >"$root/trayer.log" 2>&1 &
pids+=($!)
wait_for 10 xwininfo -name panel >/dev/null 2>&1 || fail "trayer did not show its panel"

docked() { xwininfo -name panel -tree 2>/dev/null | grep -q '("tallyra" '; }
# One run under callgrind into $root/$1: docked, idle, a few key-downs (the
# store write, the count and the icon drawn for it), idle, then profiled.
profile() {
    valgrind --tool=callgrind --demangle=no --callgrind-out-file="$root/$1" \
        "$tallyra" >"$root/$1.log" 2>&1 &
    local program=$!
    pids+=("$program")
    wait_for 120 docked || fail "tallyra did not dock under valgrind"
    sleep 5
    for _ in 1 2 3; do
        xdotool key --delay 300 a b c
        sleep 2
    done
    sleep 10
    callgrind_control --dump "$program" >/dev/null 2>&1
    wait_for 60 test -s "$root/$1.1" || fail "callgrind wrote no profile"
    sleep 1
    kill "$program"
    wait "$program" || true
}
# The first start makes the store; every later one opens it.
profile first.out
profile later.out

# Every function with a cost under the program's own object, sorted, so a
# new profile changes only the lines that changed (they all stay resident
# together, whatever their order). A name is given once, with its number,
# where it first appears, also as the object or function called (cob=, cfn=).
awk -v program="$tallyra" '
    function define(table) {
        id = $1; sub(/^[a-z]+=/, "", id)
        if (NF > 1) table[id] = substr($0, index($0, " ") + 1)
        return id
    }
    # Each profile numbers its names anew.
    FNR == 1 { delete objects; delete functions; inside = 0 }
    /^cob=/ { define(objects); next }
    /^cfn=/ { define(functions); next }
    /^ob=/ { inside = (objects[define(objects)] == program); next }
    /^fn=/ {
        id = define(functions)
        if (inside)
            print functions[id]
    }
' "$root/first.out.1" "$root/later.out.1" |
    # Only symbol names: callgrind also names code it has no symbol for
    # ("(below main)", bare addresses).
    grep -E '^[A-Za-z_][A-Za-z0-9_.$]*$' | LC_ALL=C sort -u >"$order.new"
[[ -s $order.new ]] || fail "no function of $tallyra in the profile"
mv "$order.new" "$order"
echo "$(wc -l <"$order") functions in $order"
