# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the GNOME scripts: GNOME Shell with the AppIndicator extension on
# a private display and private session and system buses (desktop_session.sh),
# its log in $root/shell.log. Before sourcing, set `tallyra` and `out`; after it, `watcher`,
# `items_of`, `wait_for`, `fail` and `pids` (killed at exit) are there to use.
extension=ubuntu-appindicators@ubuntu.com
packages=(gnome-shell gnome-shell-extension-appindicator xvfb xdotool imagemagick dbus libglib2.0-bin)
export XDG_CURRENT_DESKTOP=GNOME
source "$(dirname "${BASH_SOURCE[0]}")/desktop_session.sh"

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
