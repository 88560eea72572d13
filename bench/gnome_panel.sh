#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Tallyra in GNOME Shell's top bar with the AppIndicator extension, on a
# private display and private session and system buses: is the item shown
# with the plain icon and its count as the label, does the label follow
# typing, is the item back as it was after the extension is switched off and
# on (GNOME does that at every screen lock), and does the shell log nothing
# about the item? Too heavy for CI; a developer runs it by hand:
#   bench/gnome_panel.sh [path/to/tallyra]
# Screenshots (the top bar, and the item scaled up) and the logs of the shell
# and of Tallyra go to $OUT (default ./gnome-panel).
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
tallyra=${1:-$here/build/default/src/app/tallyra}
out=${OUT:-$PWD/gnome-panel}
source "$here/bench/gnome_session.sh"

registered() { [[ -n $(items_of "$tallyra_pid") ]]; }
item_service() { items_of "$tallyra_pid" | head -n1 | sed 's/[@/].*//'; }
item_property() {
    gdbus call --session -d "$service" -o /StatusNotifierItem \
        -m org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem "$1" 2>/dev/null
}
# The right of the top bar, where the items are: not the clock, which changes,
# nor the notifications that slide in below the bar.
bar=600x30+1000+0
shot() { import -window root -crop $bar +repage "$out/$1.png"; }
# Pixels that differ between two screenshots.
differ() { compare -metric AE "$out/$1.png" "$out/$2.png" null: 2>&1 | cut -d' ' -f1 || true; }
differs_from() { shot "$1"; (($(differ "$1" "$2") > $3)); }
same_as() { shot "$1"; (($(differ "$1" "$2") < 10)); }
settled() { shot "$1"; sleep 1.5; same_as "$1-again" "$1"; }
stored() {
    "$tallyra" defaults list | grep -o '^typing_record_[^ =:]*' | head -n1 | xargs -r "$tallyra" defaults read \
        | grep -o '"dailyCount": *[0-9]*' | grep -o '[0-9]*$'
}
stored_is() { [[ $(stored) == "$1" ]]; }
label_is() { item_property XAyatanaLabel | grep -q "'$1'"; }
# The item scaled up: the box where the bar differs from the empty one, plus a margin.
zoom() {
    local w h x y
    read -r w h x y < <(compare "$out/empty.png" "$out/$1.png" -compose src -highlight-color white \
        -lowlight-color black png:- 2>/dev/null | convert - -trim -format '%w %h %X %Y\n' info:)
    x=$((${x#+} - 8)) y=$((${y#+} - 4)) w=$((w + 16)) h=$((h + 8))
    convert "$out/$1.png" -crop "${w}x${h}+${x}+${y}" +repage -scale 800% "$out/$1-item.png"
    echo "  $out/$1.png, $out/$1-item.png (item at ${w}x${h}+${x}+${y})"
}
ms() { echo $(($(date +%s%N) / 1000000)); }

wait_for 60 watcher IsStatusNotifierHostRegistered >/dev/null || fail "no StatusNotifierHost from the extension"
sleep 2
shot empty
"$tallyra" >"$root/tallyra.log" 2>&1 &
tallyra_pid=$!
pids+=($tallyra_pid)
start=$(ms)
wait_for 20 registered || fail "the item did not register"
service=$(item_service)
echo "registered as $service"
wait_for 20 differs_from shown empty 30 || fail "the registered item does not show in the top bar"
echo "shown $(($(ms) - start)) ms after the start"
sleep 1
shot gnome-0
zoom gnome-0

xdotool type --delay 20 "hello world"
wait_for 10 stored_is 11 || fail "stored count $(stored), typed 11"
wait_for 5 label_is 11 || fail "the label is $(item_property XAyatanaLabel), not 11"
wait_for 5 differs_from gnome-11 gnome-0 10 || fail "the top bar did not change with typing"
# A picture that holds still: the extension may still be loading the icon.
wait_for 15 settled gnome-11 || fail "the top bar does not settle"
zoom gnome-11
echo "the label follows typing: 11 stored, 11 in the label"

gnome-extensions disable "$extension"
wait_for 10 same_as off empty || fail "the item is still shown with the extension off"
gnome-extensions enable "$extension"
wait_for 20 watcher IsStatusNotifierHostRegistered >/dev/null || fail "no host after the toggle"
wait_for 20 registered || fail "the item did not come back after the toggle"
wait_for 20 same_as gnome-restarted gnome-11 \
    || { zoom gnome-restarted; fail "the item after the toggle is not the one before it"; }
zoom gnome-restarted
echo "back as it was after the extension was switched off and on"

# A drop by the extension would show a second or so after the registration.
sleep 2
wait_for 10 same_as final gnome-11 || fail "the item is gone from the top bar"

# Warnings and errors about the item (by its bus name, or its unique name
# when it was offered by its path), the extension tearing the item down
# because it was registered twice (it logs that at debug level), and its
# failed reads of an item whose name it was looking up at the same time.
item="tallyra|StatusNotifierItem-$tallyra_pid|${service//./\\.}[@/]"
complaints=$(grep -iE "$item" "$root/shell.log" \
    | grep -E -- "-(WARNING|CRITICAL|ERROR)|JS ERROR|re-register|While initalizing proxy" || true)
[[ -z $complaints ]] || fail "the shell logged about the item:"$'\n'"$complaints"
echo "the shell logged nothing about the item"

kill -TERM "$tallyra_pid"
status=0
wait "$tallyra_pid" || status=$?
((status == 0)) || fail "tallyra ended with status $status"
stored_is 11 || fail "stored count $(stored) after the end, typed 11"
