#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# scripts/npm-ci.sh installs again only when the lockfile changed, with a
# stand-in npm that logs its calls and makes node_modules as npm ci does.
set -euo pipefail
script=$1/scripts/npm-ci.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/project"
cat >"$work/bin/npm" <<'NPM'
#!/bin/sh
echo "$*" >>"$NPM_LOG"
rm -rf node_modules && mkdir node_modules
NPM
chmod +x "$work/bin/npm"
export PATH="$work/bin:$PATH" NPM_LOG="$work/npm.log"
echo '{"lockfileVersion": 3}' >"$work/project/package-lock.json"

calls() { if [[ -f $NPM_LOG ]]; then wc -l <"$NPM_LOG"; else echo 0; fi; }
expect() {
    local got
    got=$(calls)
    [[ $got == "$1" ]] || { echo "after $2: npm ran $got times, not $1" >&2; exit 1; }
}

"$script" "$work/project" --no-audit
expect 1 "the first install"
grep -qx 'ci --no-audit' "$NPM_LOG" || { echo "npm was not given its options" >&2; exit 1; }
"$script" "$work/project" --no-audit
expect 1 "an unchanged lockfile"
echo '{"lockfileVersion": 3, "packages": {}}' >"$work/project/package-lock.json"
"$script" "$work/project" --no-audit
expect 2 "a changed lockfile"
rm -rf "$work/project/node_modules"
"$script" "$work/project" --no-audit
expect 3 "a removed node_modules"
