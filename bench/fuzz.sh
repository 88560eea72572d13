#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The long form of the fuzzing that CI runs briefly: every target for the
# given number of seconds (default 600), continuing from build/fuzz/corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
exec scripts/fuzz.sh "${1:-600}"
