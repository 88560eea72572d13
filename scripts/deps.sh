#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what building, running (deps.sh run) or testing (deps.sh test)
# Tallyra needs on Debian 12 and is not installed yet.
set -euo pipefail
cd "$(dirname "$0")/.."

build=(cmake ninja-build pkg-config g++ lld qt6-base-dev qt6-base-dev-tools qt6-svg-dev qcoro-qt6-dev
       qt6-networkauth-dev qtkeychain-qt6-dev libsecret-1-0 libxtst-dev libx11-dev
       libevdev-dev libudev-dev libsqlite3-dev qt6-tools-dev qt6-l10n-tools libgl-dev)
run=(xvfb trayer x11-utils dbus dbus-x11 qt6-qpa-plugins qt6-wayland xdotool imagemagick fonts-dejavu-core xdg-utils)
test=(libqt6sql6-sqlite xvfb xdotool x11-utils x11-xserver-utils trayer dbus dbus-x11 gnome-keyring libsecret-tools libbenchmark-dev
      default-jre-headless nodejs npm curl imagemagick clang-format clang-tidy clang libclang-rt-14-dev lintian appstream desktop-file-utils dpkg-dev file man-db
      libglib2.0-bin openbox xfce4-panel xfwm4 lxqt-panel mate-panel marco mate-settings-daemon-common
      at-spi2-core python3-pyatspi fonts-ipafont-gothic weston qt6-wayland systemd util-linux)

# What Debian 12 does not ship: Node.js 20 or later (firebase-tools, the
# authentication emulator, needs it; Debian has 18) and Google's Firestore
# emulator. Stop early with the way to get them rather than fail tests later.
check_outside_debian() {
    local missing=0
    local major
    major=$(node -p 'process.versions.node.split(".")[0]' 2>/dev/null || echo 0)
    if (( major < 20 )); then
        missing=1
        cat >&2 <<TEXT
deps.sh: the tests need Node.js 20 or later (found: $(node --version 2>/dev/null || echo none)). On Debian 12, from NodeSource's repository:
    curl -fsSL https://deb.nodesource.com/setup_20.x | sudo bash -
    sudo apt-get install -y nodejs
TEXT
    fi
    if ! dpkg -L google-cloud-cli-firestore-emulator 2>/dev/null | grep -q 'cloud-firestore-emulator.jar$' \
        && [[ ! -f "${TALLYRA_FIRESTORE_EMULATOR_JAR:-}" ]]; then
        missing=1
        cat >&2 <<'TEXT'
deps.sh: the tests need Google's Firestore emulator (package google-cloud-cli-firestore-emulator from the
Google Cloud CLI repository, not Debian's; or set TALLYRA_FIRESTORE_EMULATOR_JAR to its jar). On Debian 12:
    curl -fsSL https://packages.cloud.google.com/apt/doc/apt-key.gpg | sudo gpg --dearmor -o /usr/share/keyrings/cloud.google.gpg
    echo "deb [signed-by=/usr/share/keyrings/cloud.google.gpg] https://packages.cloud.google.com/apt cloud-sdk main" | sudo tee /etc/apt/sources.list.d/google-cloud-sdk.list
    sudo apt-get update && sudo apt-get install -y google-cloud-cli-firestore-emulator
TEXT
    fi
    return $missing
}
test+=(chromium) # the web dashboard's end-to-end test

want=("${build[@]}")
case "${1:-run}" in
    run) want+=("${run[@]}") ;;
    test) want+=("${run[@]}" "${test[@]}"); check_outside_debian || exit 1 ;;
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
    # Another apt (an unattended upgrade, a software centre) may hold the lock: wait for it.
    wait_lock=(-o DPkg::Lock::Timeout=600)
    "${sudo[@]}" apt-get "${wait_lock[@]}" update -q
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get "${wait_lock[@]}" install -y -q --no-install-recommends "${missing[@]}"
fi

if [[ "${1:-run}" == test && -f tests/emulators/package-lock.json ]]; then
    scripts/npm-ci.sh tests/emulators --ignore-scripts --no-audit --no-fund --loglevel=error
fi
