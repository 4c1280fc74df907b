#!/usr/bin/env bash
# Runs clang-tidy with .clang-tidy over the program and its libraries and fails,
# listing each finding once, when it finds anything. Skips (exit 0) when
# clang-tidy is not installed.
#   tools/run-clang-tidy.sh              every source of src/, theme/src/ and textutil/ in the build
#   tools/run-clang-tidy.sh FILE...      only these sources
# Uses build/compile_commands.json; BUILD_DIR=... picks another build directory,
# CLANG_TIDY=... another clang-tidy, JOBS=N how many files are checked at once
# (default: the number of cores).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
build="${BUILD_DIR:-build}"

tidy="${CLANG_TIDY:-clang-tidy}"
if ! command -v "$tidy" >/dev/null; then
    echo "run-clang-tidy: clang-tidy is not installed, skipped"
    exit 0
fi
if [[ ! -f $build/compile_commands.json ]]; then
    echo "run-clang-tidy: no $build/compile_commands.json (run: meson setup $build)" >&2
    exit 2
fi

if (($#)); then
    files=("$@")
else
    mapfile -t files < <(python3 - "$build/compile_commands.json" "$root" <<'PY'
import json, os, sys
root = sys.argv[2]
seen = set()
for entry in json.load(open(sys.argv[1])):
    path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
    relative = os.path.relpath(path, root)
    top = relative.split(os.sep)[:2]
    if top[0] in ("src", "textutil") or top == ["theme", "src"]:
        if relative in seen:
            continue
        seen.add(relative)
        print(relative)
PY
    )
fi

output="$(mktemp)"
trap 'rm -f "$output"' EXIT
# Asio looks for co_await support in clang through libc++'s headers only; with
# libstdc++ it must be told, or every coroutine reads as a syntax error.
printf '%s\0' "${files[@]}" |
    xargs -0 -P "${JOBS:-$(nproc)}" -n 1 "$tidy" -p "$build" --quiet --extra-arg=-DASIO_HAS_CO_AWAIT=1 \
        >"$output" 2>/dev/null || true

# Paths come relative to the build directory or absolute; a finding in a header
# shows once per file that includes it.
mapfile -t findings < <(grep -E '^[^ ].*: (warning|error): ' "$output" | python3 -c '
import os, sys
root, build = sys.argv[1], sys.argv[2]
for line in sys.stdin:
    path, rest = line.split(":", 1)
    print(os.path.relpath(os.path.realpath(os.path.join(build, path)), root) + ":" + rest, end="")
' "$root" "$root/$build" | sort -u)
if ((${#findings[@]})); then
    printf '%s\n' "${findings[@]}"
    echo "clang-tidy: ${#findings[@]} findings in ${#files[@]} files" >&2
    exit 1
fi
echo "clang-tidy: no findings in ${#files[@]} files"
