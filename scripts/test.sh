#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds both presets and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test

# Formatting first: a file off .clang-format fails here, before any build.
git ls-files -z -- '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
# Every source file names its licence.
scripts/spdx.sh --check

werror=OFF
[[ "${CI:-}" == true ]] && werror=ON
jobs=$(nproc)
for preset in default asan; do
    cmake --preset "$preset" -DTALLYRA_WERROR="$werror" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    ctest --preset "$preset" -j "$jobs"
done

# A few seconds per fuzz target; bench/fuzz.sh runs them for minutes.
if command -v clang++ >/dev/null; then
    FUZZ_JOBS="$jobs" scripts/fuzz.sh 5
fi

# The web dashboard: build, unit tests, end to end in Chromium against emulators.
web/test.sh
