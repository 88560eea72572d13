#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from the install rules, checks it as Debian's
# tools do, installs it, runs the installed program and removes it again.
set -euo pipefail
build=$1
for tool in cpack lintian appstreamcli desktop-file-validate dpkg-deb; do
    command -v "$tool" >/dev/null || { echo "test_deb: $tool is missing (scripts/deps.sh test installs it)" >&2; exit 1; }
done

out=$(mktemp -d)
(cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log" 2>&1) || { cat "$out/cpack.log" >&2; exit 1; }
deb=$(ls "$out"/tallyra_*.deb)
ls "$out"/tallyra-dbgsym_*.ddeb >/dev/null

# lintian refuses to run as root without this; its findings are what count.
lintian --allow-root --fail-on error "$deb"

tree="$out/tree"
dpkg-deb -x "$deb" "$tree"
for binary in usr/bin/tallyra usr/lib/tallyra/tallyra-network.so; do
    file "$tree/$binary" | grep -q ', stripped' || { echo "test_deb: the packaged $binary is not stripped" >&2; exit 1; }
done
appstreamcli validate --no-net "$tree"/usr/share/metainfo/*.metainfo.xml
desktop-file-validate "$tree"/usr/share/applications/*.desktop
for file in usr/share/man/man1/tallyra.1.gz usr/share/bash-completion/completions/tallyra \
            usr/share/doc/tallyra/copyright usr/share/icons/hicolor/scalable/apps/tallyra.svg \
            usr/libexec/tallyra/tallyra-keycountd usr/lib/systemd/system/tallyra-keycountd.service \
            usr/share/dbus-1/system-services/app.tallyra.KeyCount1.service \
            usr/share/dbus-1/system.d/app.tallyra.KeyCount1.conf usr/lib/sysusers.d/tallyra.conf \
            usr/share/doc/tallyra/examples/70-tallyra-keyboards.rules usr/lib/tallyra/tallyra-network.so; do
    [[ -f "$tree/$file" ]] || { echo "test_deb: $file is not in the package" >&2; exit 1; }
done
# Direct keyboard access is an opt-in, never installed.
if find "$tree" -path '*/udev/rules.d/*' | grep -q .; then
    echo "test_deb: the package installs a udev rule" >&2
    exit 1
fi
dpkg-deb -f "$deb" Depends | grep -qw qt6-wayland || { echo "test_deb: qt6-wayland is no dependency" >&2; exit 1; }
grep -qx "Exec=/usr/libexec/tallyra/tallyra-keycountd" "$tree/usr/share/dbus-1/system-services/app.tallyra.KeyCount1.service"

check_program() { # the program at $1 answers without a display
    "$1" --version | grep -qx "tallyra [0-9.]*"
    "$1" defaults write launchAtLogin --bool false
    "$1" defaults list | grep -qx launchAtLogin
}

# Installing needs root, and must not replace a tallyra the machine already has.
if [[ $(id -u) -ne 0 ]] || dpkg-query -W -f='${Status}' tallyra 2>/dev/null | grep -q 'ok installed'; then
    echo "test_deb: not installing (not root, or tallyra is installed already); running the packaged binary"
    check_program "$tree/usr/bin/tallyra"
    exit 0
fi
# Another dpkg or apt may hold the lock for a while: wait for it, fail on anything else.
dpkg_waiting() {
    local out
    for _ in $(seq 90); do
        out=$(dpkg "$@" 2>&1) && return 0
        grep -qi 'lock' <<<"$out" || { echo "$out" >&2; return 1; }
        sleep 2
    done
    echo "$out" >&2
    return 1
}
trap 'dpkg_waiting -r tallyra >/dev/null 2>&1 || true' EXIT
dpkg_waiting -i "$deb"
check_program /usr/bin/tallyra
man -w tallyra >/dev/null 2>&1 || [[ -f /usr/share/man/man1/tallyra.1.gz ]]
dpkg_waiting -r tallyra
trap - EXIT
[[ ! -e /usr/bin/tallyra ]] || { echo "test_deb: /usr/bin/tallyra is left after removal" >&2; exit 1; }
echo "test_deb: built, checked, installed, ran and removed $deb"
