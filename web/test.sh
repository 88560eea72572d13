#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Lints the dashboard (ESLint), checks its formatting (Prettier), builds it, runs its unit tests,
# then its end-to-end test in Chromium against emulators of its own (Hosting, Auth, Firestore).
set -euo pipefail
cd "$(dirname "$0")"
../scripts/npm-ci.sh . --no-audit --no-fund --loglevel=error
npm run lint
npm run format:check
npm run build
npm test

fixtures=$(mktemp -d "${TMPDIR:-/tmp}/tallyra-web-fixtures.XXXXXX")
stop_emulators() {
    ../tests/fixtures/emulator.sh stop firestore "$fixtures" || true
    ../tests/fixtures/emulator.sh stop auth "$fixtures" || true
    rm -rf "$fixtures"
}
trap stop_emulators EXIT
../tests/fixtures/emulator.sh start firestore "$fixtures"
../tests/fixtures/emulator.sh start auth "$fixtures"
TALLYRA_FIXTURE_DIR=$fixtures TALLYRA_ARTIFACTS_DIR=${TALLYRA_ARTIFACTS_DIR:-$PWD/../build/default/test-artifacts} \
    ../tests/support/isolated.sh --with firestore --with auth -- npm run e2e
