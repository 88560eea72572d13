#!/usr/bin/env bash
# Installs what building, running (deps.sh run) or testing (deps.sh test)
# Tallyra needs on Debian 12 and is not installed yet.
set -euo pipefail
cd "$(dirname "$0")/.."

build=(cmake ninja-build pkg-config g++ qt6-base-dev qt6-base-dev-tools qt6-svg-dev qcoro-qt6-dev
       qt6-networkauth-dev libqt6sql6-sqlite qtkeychain-qt6-dev libsecret-1-0 libxtst-dev libx11-dev
       libevdev-dev libudev-dev qt6-tools-dev qt6-l10n-tools libgl-dev)
run=(xvfb trayer x11-utils dbus dbus-x11 qt6-qpa-plugins xdotool imagemagick fonts-dejavu-core xdg-utils)
test=(xdg-utils xvfb xdotool x11-utils x11-xserver-utils trayer dbus dbus-x11 gnome-keyring libsecret-tools libbenchmark-dev
      default-jre-headless nodejs npm curl imagemagick clang libclang-rt-14-dev)
test+=(chromium) # the web dashboard's end-to-end test

want=("${build[@]}")
case "${1:-run}" in
    run) want+=("${run[@]}") ;;
    test) want+=("${run[@]}" "${test[@]}") ;;
    *) echo "usage: deps.sh run|test" >&2; exit 2 ;;
esac

missing=()
for pkg in "${want[@]}"; do
    # node and java may come from outside Debian's packages; their commands are enough.
    case "$pkg" in
        nodejs) command -v node >/dev/null && continue ;;
        npm) command -v npm >/dev/null && continue ;;
        default-jre-headless) command -v java >/dev/null && continue ;;
    esac
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done

if [[ ${#missing[@]} -gt 0 ]]; then
    sudo=()
    [[ $(id -u) -eq 0 ]] || sudo=(sudo)
    echo "deps.sh: installing ${missing[*]}"
    "${sudo[@]}" apt-get update -q
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

if [[ "${1:-run}" == test && -f tests/emulators/package-lock.json ]]; then
    (cd tests/emulators && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
fi
