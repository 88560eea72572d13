#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The key count service's unit as built: systemd's own rating of its
# hardening must be "OK" or better, an exposure of at most 2.0.
set -euo pipefail
unit=$1
command -v systemd-analyze >/dev/null || { echo "unit_security: systemd-analyze is missing (package systemd)" >&2; exit 1; }
report=$(systemd-analyze security --offline=true --no-pager "$unit" 2>&1) || true
line=$(grep 'Overall exposure level' <<<"$report") || { echo "$report" >&2; exit 1; }
echo "$line"
exposure=$(sed -E 's/.*: ([0-9.]+) .*/\1/' <<<"$line")
awk -v e="$exposure" 'BEGIN { exit !(e <= 2.0) }' || { echo "unit_security: exposure $exposure is above 2.0" >&2; exit 1; }
