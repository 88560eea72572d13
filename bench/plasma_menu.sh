#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Tallyra in KDE Plasma's default panel at the bottom of the screen, on a
# private display and private session and system buses: the item is left-
# clicked and its menu must open inside the available area, above the panel,
# not over it or its clock. Too heavy for CI; a developer runs it by hand:
#   bench/plasma_menu.sh [path/to/tallyra]
# Screenshots (the screen before and with the menu) and the logs go to $OUT
# (default ./plasma-menu).
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
tallyra=${1:-$here/build/default/src/app/tallyra}
out=${OUT:-$PWD/plasma-menu}
packages=(plasma-workspace plasma-desktop kwin-x11 xvfb xdotool x11-utils imagemagick dbus)
export KDE_FULL_SESSION=true KDE_SESSION_VERSION=5 XDG_CURRENT_DESKTOP=KDE XDG_SESSION_DESKTOP=KDE \
    DESKTOP_SESSION=plasma XDG_CONFIG_DIRS=/etc/xdg XDG_DATA_DIRS=/usr/share/plasma:/usr/local/share:/usr/share
source "$here/bench/desktop_session.sh"
shot() { import -window root "$out/$1.png"; }

kbuildsycoca5 >"$root/sycoca.log" 2>&1 || true
kwin_x11 --replace >"$root/kwin.log" 2>&1 &
pids+=($!)
kded5 >"$root/kded.log" 2>&1 & # holds the StatusNotifierWatcher
pids+=($!)
plasmashell >"$root/plasmashell.log" 2>&1 &
pids+=($!)

# The area windows may use: what the panel leaves of the screen.
workarea() { xprop -root _NET_WORKAREA 2>/dev/null | grep -o '[0-9, ]*$' | tr -d ' '; }
has_panel() { local a; a=$(workarea); [[ -n $a && ${a##*,} -lt 900 ]]; }
wait_for 60 has_panel || fail "no panel took its part of the screen"
IFS=, read -r area_x area_y area_w area_h _ < <(workarea)
panel_top=$((area_y + area_h))
echo "available area ${area_w}x${area_h}+${area_x}+${area_y}; the panel from y=$panel_top"
sleep 3
shot empty

"$tallyra" >"$root/tallyra.log" 2>&1 &
tallyra_pid=$!
pids+=($tallyra_pid)
# The item: where the panel's rows differ from the empty panel's, left of
# the clock (the right 180 pixels), which changes by itself.
item_box() {
    shot with-item
    compare "$out/empty.png" "$out/with-item.png" -compose src -highlight-color white \
        -lowlight-color black png:- 2>/dev/null \
        | convert - -crop "1420x$((900 - panel_top))+0+$panel_top" +repage -trim \
            -format '%w %h %X %Y\n' info: 2>/dev/null
}
shows() { read -r w h x y < <(item_box) && ((w > 4 && w < 200)); }
wait_for 30 shows || fail "the item does not show in the panel"
sleep 2
read -r w h x y < <(item_box)
click_x=$((${x#+} + w / 2)) click_y=$((panel_top + ${y#+} + h / 2))
echo "item at ${w}x${h}+${x#+}+$((panel_top + ${y#+})); left click at $click_x,$click_y"
xdotool mousemove "$click_x" "$click_y" click 1

# The menu: Tallyra's visible window (the item has no other).
menu_geometry() {
    local window
    for window in $(xdotool search --onlyvisible --pid "$tallyra_pid" 2>/dev/null); do
        xwininfo -id "$window" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
            /Width:/ { w = $NF } /Height:/ { h = $NF } END { if (w > 20 && h > 20) print x, y, w, h }'
    done | head -n1
}
wait_for 10 eval '[[ -n $(menu_geometry) ]]' || { shot menu; fail "no menu opened"; }
sleep 1
shot menu
read -r mx my mw mh < <(menu_geometry)
echo "menu at ${mw}x${mh}+$mx+$my; screenshots: $out/empty.png, $out/menu.png"
((my + mh <= panel_top)) || fail "the menu reaches y=$((my + mh)), over the panel (from y=$panel_top)"
((my >= area_y && mx >= area_x && mx + mw <= area_x + area_w)) || fail "the menu is outside the available area"
((mx <= click_x + mw && mx + mw >= click_x - mw)) || fail "the menu is far from the item"
echo "the menu opens above the panel, inside the available area"
xdotool key Escape
kill -TERM "$tallyra_pid"
wait "$tallyra_pid" || fail "tallyra ended with status $?"
