#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The long form of test_kill_while_typing: tallyra killed with SIGKILL at
# random moments of typing, TRIALS times (default 30), on a private display.
#   bench/kill_while_typing.sh [BUILD_DIR] [TRIALS]
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$(cd "${1:-$source_dir/build/default}" && pwd)
trials=${2:-30}
export TALLYRA_KILL_TRIALS=$trials TALLYRA_BINARY_DIR=$build_dir TALLYRA_SOURCE_DIR=$source_dir
exec "$source_dir/tests/support/isolated.sh" --with xvfb --with dbus -- \
    "$build_dir/tests/app/test_kill_while_typing"
