#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds both presets and runs every test. Every
# phase runs even when an earlier one failed, so one flaky test does not hide
# the rest; a summary of the phases ends the run, which fails if any did.
set -uo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test || exit 1

results=()
failed=0
# phase NAME COMMAND...: runs the command and keeps how it went.
phase() {
    local name=$1 start=$SECONDS
    shift
    echo "=== $name"
    if "$@"; then
        results+=("passed  $name ($((SECONDS - start)) s)")
    else
        results+=("FAILED  $name ($((SECONDS - start)) s)")
        failed=1
    fi
}

# Formatting: a file off .clang-format fails here.
format() { git ls-files -z -- '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror; }
phase format format
# Every source file names its licence.
phase spdx scripts/spdx.sh --check

werror=OFF
[[ "${CI:-}" == true ]] && werror=ON
jobs=$(nproc)
preset() {
    cmake --preset "$1" -DTALLYRA_WERROR="$werror" >/dev/null \
        && cmake --build --preset "$1" -j "$jobs" \
        && ctest --preset "$1" -j "$jobs"
}
for name in default asan; do
    phase "$name preset: build and ctest" preset "$name"
done

# A few seconds per fuzz target; bench/fuzz.sh runs them for minutes.
if command -v clang++ >/dev/null; then
    phase fuzz env FUZZ_JOBS="$jobs" scripts/fuzz.sh 5
else
    results+=("skipped fuzz (no clang++)")
fi

# The web dashboard: build, unit tests, end to end in Chromium against emulators.
phase web web/test.sh

echo "=== summary"
printf '%s\n' "${results[@]}"
exit "$failed"
