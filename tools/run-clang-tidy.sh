#!/usr/bin/env bash
# Runs clang-tidy with .clang-tidy over the program and its libraries (src/, theme/src/, textutil/)
# and fails, listing each finding once, when it finds anything. It never skips: without clang-tidy,
# with a .clang-tidy it cannot read, or when clang-tidy itself fails, it fails.
#   tools/run-clang-tidy.sh                 what changed since the clean commit in tools/clang-tidy-baseline
#   tools/run-clang-tidy.sh --all           every source
#   tools/run-clang-tidy.sh --all --record  every source; when nothing is found on a clean tree, writes
#                                           HEAD into tools/clang-tidy-baseline (commit that file)
#   tools/run-clang-tidy.sh FILE...         only these sources
# A full pass costs about 8 minutes of CPU, too much for every run of tools/test.sh. A change is
# checked instead: every source changed since the baseline (committed, uncommitted or new) and every
# source that includes a changed header, by the compiler's own record of includes. Everything is
# checked when the baseline is not in the history (a shallow clone) or when .clang-tidy, this script
# or the baseline changed since it, or when the baseline itself is being moved.
# Uses build/compile_commands.json and the build's include record (build first); BUILD_DIR=... picks
# another build directory, CLANG_TIDY=... another clang-tidy, JOBS=N how many files are checked at
# once (default: the number of cores).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
build="${BUILD_DIR:-build}"
baseline_file=tools/clang-tidy-baseline

tidy="${CLANG_TIDY:-clang-tidy}"
if ! command -v "$tidy" >/dev/null; then
    echo "run-clang-tidy: clang-tidy is not installed (tools/install-deps.sh installs it)" >&2
    exit 1
fi
if [[ ! -f $build/compile_commands.json ]]; then
    echo "run-clang-tidy: no $build/compile_commands.json (run: meson setup $build)" >&2
    exit 2
fi
# clang-tidy reads a broken .clang-tidy as no configuration at all and then finds nothing.
while read -r config; do
    config_errors="$("$tidy" --dump-config "$(dirname "$config")/-" 2>&1 >/dev/null | grep -E 'Error parsing|error:' || true)"
    if [[ -n $config_errors ]]; then
        echo "run-clang-tidy: $config cannot be read:" >&2
        echo "$config_errors" >&2
        exit 1
    fi
done < <(git ls-files --cached --others --exclude-standard '.clang-tidy' '*/.clang-tidy' 2>/dev/null || echo .clang-tidy)

mode=changed
record=0
files=()
for argument in "$@"; do
    case $argument in
        --all) mode=all ;;
        --record) record=1 ;;
        -*) echo "run-clang-tidy: unknown option $argument" >&2 && exit 2 ;;
        *) mode=given files+=("$argument") ;;
    esac
done
if ((record)) && [[ $mode != all ]]; then
    echo "run-clang-tidy: --record needs --all" >&2
    exit 2
fi

# Every checked source with its object file, from the compile database.
sources_and_objects() {
    python3 - "$build/compile_commands.json" "$root" <<'PY'
import json, os, sys
root = sys.argv[2]
seen = set()
for entry in json.load(open(sys.argv[1])):
    path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
    relative = os.path.relpath(path, root)
    top = relative.split(os.sep)[:2]
    if (top[0] in ("src", "textutil") or top == ["theme", "src"]) and relative not in seen:
        seen.add(relative)
        print(relative, entry["output"])
PY
}

# The paths, relative to the tree, that differ between the baseline and the working tree.
changed_since() {
    {
        git diff --name-only "$1" --
        git ls-files --others --exclude-standard
    } | sort -u
}

# The sources among $1 (lines of "source object") that are or include a path listed on stdin. A source
# that the build has not compiled yet has no include record and counts as changed.
affected_sources() {
    python3 -c '
import os, subprocess, sys
root, build, table = sys.argv[1], sys.argv[2], sys.argv[3]
changed = {line.strip() for line in sys.stdin if line.strip()}
deps, current = {}, None
listing = subprocess.run(["ninja", "-C", build, "-t", "deps"], capture_output=True, text=True).stdout
for line in listing.splitlines():
    if line and not line[0].isspace():
        current = line.split(":", 1)[0]
        deps[current] = set()
    elif line.strip() and current is not None:
        # Each folder is included through a link in the build directory: follow it into the tree.
        path = os.path.join(build, line.strip())
        if not os.path.isabs(line.strip()) or path.startswith(root + os.sep):
            deps[current].add(os.path.relpath(os.path.realpath(path), root))
for line in table.splitlines():
    source, output = line.split(" ", 1)
    if source in changed or output not in deps or deps[output] & changed:
        print(source)
' "$root" "$root/$build" "$1"
}

table="$(sources_and_objects)"
case $mode in
all) mapfile -t files < <(cut -d' ' -f1 <<<"$table") ;;
changed)
    baseline="$(grep -v '^#' "$baseline_file" 2>/dev/null | head -n 1 || true)"
    parent="$(git rev-parse -q --verify HEAD~1 || true)"
    if [[ -z $baseline ]] || ! git merge-base --is-ancestor "$baseline" HEAD 2>/dev/null; then
        echo "run-clang-tidy: baseline ${baseline:-(none)} is not in this history; checking everything"
        mapfile -t files < <(cut -d' ' -f1 <<<"$table")
    else
        changed="$(changed_since "$baseline")"
        if grep -qE '(^|/)\.clang-tidy$|^tools/run-clang-tidy\.sh$' <<<"$changed" || [[ -z $parent ]] ||
            ! git diff --quiet "$parent" -- "$baseline_file" ||
            [[ -n "$(git ls-files --others --exclude-standard -- "$baseline_file")" ]]; then
            echo "run-clang-tidy: the checks or the baseline changed; checking everything"
            mapfile -t files < <(cut -d' ' -f1 <<<"$table")
        else
            mapfile -t files < <(affected_sources "$table" <<<"$changed")
            total="$(wc -l <<<"$table")"
            echo "run-clang-tidy: ${#files[@]} of $total sources changed since ${baseline:0:12}"
            # The check grows with the distance to the baseline; past half the sources it costs nearly
            # a full pass, and a full pass that finds nothing should move the baseline up.
            if ((${#files[@]} * 2 > total)); then
                echo "run-clang-tidy: record a new baseline: tools/run-clang-tidy.sh --all --record" >&2
            fi
            if ((${#files[@]} == 0)); then
                echo "clang-tidy: no findings in 0 files"
                exit 0
            fi
        fi
    fi
    ;;
esac

output="$(mktemp)"
errors="$(mktemp)"
trap 'rm -f "$output" "$errors"' EXIT
# Asio looks for co_await support in clang through libc++'s headers only; with
# libstdc++ it must be told, or every coroutine reads as a syntax error. GCC builds the
# program, so a pragma may name one of GCC's own warnings, which clang does not know.
status=0
printf '%s\0' "${files[@]}" |
    xargs -0 -P "${JOBS:-$(nproc)}" -n 1 "$tidy" -p "$build" --quiet --extra-arg=-DASIO_HAS_CO_AWAIT=1 \
        --extra-arg=-Wno-unknown-warning-option >"$output" 2>"$errors" || status=$?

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
# clang-tidy exits non-zero only when it could not check a file: that is no clean result either.
if ((status)); then
    grep -v 'warnings\? generated\.$' "$errors" | tail -n 30 >&2
    echo "clang-tidy: failed (exit $status) on ${#files[@]} files" >&2
    exit 1
fi
echo "clang-tidy: no findings in ${#files[@]} files"
if ((record)); then
    if [[ -n "$(git status --porcelain)" ]]; then
        echo "run-clang-tidy: the tree has uncommitted changes; baseline not recorded" >&2
        exit 1
    fi
    head="$(git rev-parse HEAD)"
    {
        echo "# The last commit on which tools/run-clang-tidy.sh --all --record found nothing; tools/test.sh"
        echo "# checks only what changed since it. Move it with that command, never by hand."
        echo "$head"
    } >"$baseline_file"
    echo "run-clang-tidy: baseline is now ${head:0:12}; commit $baseline_file"
fi
