#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer targets with clang (ASan + UBSan) into build/fuzz and
# runs each for the given number of seconds (default 5), starting from the
# seed corpus in tests/fuzz/corpus. New inputs go to build/fuzz/corpus, a
# crashing one to build/fuzz/artifacts; the script fails when any target does.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-5}"
out=build/fuzz

cmake -S tests/fuzz -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$out" -j "${FUZZ_JOBS:-3}"

export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
failed=()
for seeds in tests/fuzz/corpus/*/; do
    name=$(basename "$seeds")
    mkdir -p "$out/corpus/$name" "$out/artifacts/$name"
    echo "fuzz_$name: ${seconds}s"
    if ! "$out/fuzz_$name" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$out/artifacts/$name/" "$out/corpus/$name" "$seeds" \
        >"$out/fuzz_$name.log" 2>&1; then
        tail -n 40 "$out/fuzz_$name.log" >&2
        failed+=("$name")
    fi
    grep -E '^stat::number_of_executed_units' "$out/fuzz_$name.log" || true
done
if [[ ${#failed[@]} -gt 0 ]]; then
    echo "fuzz.sh: failing targets: ${failed[*]} (inputs in $out/artifacts)" >&2
    exit 1
fi
