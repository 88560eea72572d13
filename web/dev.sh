#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The dashboard from its sources (Vite, reloading on every edit) against local
# Auth and Firestore emulators of its own, which stop with it. Sign in through
# the Auth emulator's page with any made-up account.
set -euo pipefail
cd "$(dirname "$0")"
../scripts/npm-ci.sh . --no-audit --no-fund --loglevel=error

fixtures=$(mktemp -d "${TMPDIR:-/tmp}/tallyra-web-dev.XXXXXX")
stop_emulators() {
    ../tests/fixtures/emulator.sh stop firestore "$fixtures" || true
    ../tests/fixtures/emulator.sh stop auth "$fixtures" || true
    rm -rf "$fixtures"
}
trap stop_emulators EXIT
trap "exit 130" INT TERM
../tests/fixtures/emulator.sh start firestore "$fixtures"
../tests/fixtures/emulator.sh start auth "$fixtures"
source "$fixtures/firestore.env"
source "$fixtures/auth.env"

port=${TALLYRA_DEV_PORT:-5173}
echo "Open http://127.0.0.1:$port/dashboard?authEmulator=$FIREBASE_AUTH_EMULATOR_HOST&firestoreEmulator=$FIRESTORE_EMULATOR_HOST"
npx vite --host 127.0.0.1 --port "$port" --strictPort "$@"
