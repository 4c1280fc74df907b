#!/usr/bin/env bash
# Fails, listing the files, when C++ code is not laid out as .clang-format says.
#   tools/check-format.sh              every tracked .cpp and .hpp file
#   tools/check-format.sh FILE...      only these files
#   tools/check-format.sh --fix [FILE...]  rewrites them in place instead
# Only C++ sources are checked: stylesheets and other resources keep their own layout.
# CLANG_FORMAT=... picks another clang-format (14 or later).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

fix=false
if [[ ${1:-} == --fix ]]; then
    fix=true
    shift
fi

formatter="${CLANG_FORMAT:-clang-format}"
if ! command -v "$formatter" >/dev/null; then
    echo "check-format: clang-format is not installed (tools/install-deps.sh installs it)" >&2
    exit 2
fi

if (($#)); then
    files=()
    for file in "$@"; do
        case "$file" in
            *.cpp | *.hpp) files+=("$file") ;;
            *) echo "check-format: $file is no C++ source, left as it is" >&2 ;;
        esac
    done
else
    mapfile -t files < <(git ls-files -- '*.cpp' '*.hpp')
fi

((${#files[@]})) || exit 0
if $fix; then
    "$formatter" -i --style=file "${files[@]}"
    exit 0
fi

unformatted=()
for file in "${files[@]}"; do
    if ! "$formatter" --dry-run -Werror --style=file "$file" >/dev/null 2>&1; then
        unformatted+=("$file")
    fi
done
if ((${#unformatted[@]})); then
    echo "not formatted (tools/check-format.sh --fix FILE... rewrites them):" >&2
    printf '  %s\n' "${unformatted[@]}" >&2
    exit 1
fi
echo "check-format: all ${#files[@]} C++ files formatted"
