#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# npm-ci.sh DIR [NPM CI OPTIONS...]: `npm ci` in DIR, unless its node_modules
# was installed from the same lockfile by the same Node.js; a stamp in
# node_modules holds their hash, so an unchanged tree is not installed again.
set -euo pipefail
cd "$1"
shift
stamp=node_modules/.tallyra-lockfile-stamp
want=$({ sha256sum package-lock.json; node --version; } | sha256sum | cut -d' ' -f1)
if [[ -f $stamp && $(<"$stamp") == "$want" ]]; then
    exit 0
fi
npm ci "$@"
echo "$want" >"$stamp"
