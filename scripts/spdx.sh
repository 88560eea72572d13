#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every source file says its licence in its first lines. `spdx.sh --check`
# lists the files that do not (exit 1); `spdx.sh --add` adds the line to them.
set -euo pipefail
cd "$(dirname "$0")/.."
tag='SPDX-License-Identifier: GPL-3.0-or-later'
mode=${1:---check}

comment_for() {
    case "$1" in
        # Qt Linguist files, which lupdate writes anew without comments.
        resources/translations/*.ts) ;;
        *.cpp|*.h|*.ts|*.js|*.mjs|*.cjs) echo "// $tag" ;;
        *.css) echo "/* $tag */" ;;
        *CMakeLists.txt|*.cmake|*.sh|*/run|*.py) echo "# $tag" ;;
    esac
}

missing=()
while IFS= read -r -d '' file; do
    line=$(comment_for "$file")
    [[ -n "$line" ]] || continue
    head -n 3 "$file" | grep -q 'SPDX-License-Identifier:' && continue
    missing+=("$file")
    if [[ "$mode" == --add ]]; then
        if head -n 1 "$file" | grep -q '^#!'; then
            { head -n 1 "$file"; echo "$line"; tail -n +2 "$file"; } >"$file.spdx"
        else
            { echo "$line"; cat "$file"; } >"$file.spdx"
        fi
        chmod --reference="$file" "$file.spdx"
        mv "$file.spdx" "$file"
    fi
done < <(git ls-files -z --cached --others --exclude-standard -- \
    ':!:**/node_modules/**' ':!:build/**' ':!:web/dist/**' ':!:**/package-lock.json')

case "$mode" in
    --check)
        if ((${#missing[@]})); then
            printf 'spdx.sh: no licence line in %s\n' "${missing[@]}" >&2
            exit 1
        fi ;;
    --add) printf 'spdx.sh: added the licence line to %s files\n' "${#missing[@]}" ;;
    *) echo "usage: spdx.sh --check | --add" >&2; exit 2 ;;
esac
