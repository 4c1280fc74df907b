#!/usr/bin/env bash
# The whole suite: installs what is missing, builds (warnings are errors), and runs every test.
# GTK tests run on a virtual X display inside one private D-Bus session, so GTK neither starts
# a bus of its own per process nor finds a stale accessibility bus. End-to-end tests with the
# real greetd run when this runs as root, and so does the Debian package test
# (tools/package-test.sh). Then the suite runs again under ASan+UBSan, the threaded parts under
# TSan, and each fuzz target briefly (tools/sanitizers.sh; SANITIZERS=0 leaves them out).
# clang-tidy checks every source changed since the last clean full pass (tools/run-clang-tidy.sh);
# a finding fails the run. PACKAGE=0 leaves the package test out.
# The last line counts every test and step: "N passed, N failed, N skipped".
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
tools/install-deps.sh
steps="$(mktemp)"
# The suite's own runtime folder: the accessibility bus puts its socket there, so two suites of one
# user never remove each other's.
runtime_dir="$(mktemp -d)"
trap 'rm -f "$steps"; rm -rf "$runtime_dir"' EXIT
# Records one step's result for the closing count: OK, FAIL or SKIP.
step() {
    local name="$1"
    shift
    local started=$SECONDS result=OK code=0
    "$@" || code=$?
    case $code in
        0) result=OK ;;
        77) result=SKIP ;;
        *) result=FAIL ;;
    esac
    echo "$name: $result in $((SECONDS - started)) s"
    echo "$result" >>"$steps"
}
step format tools/check-format.sh
tools/build.sh -Dwerror=true
# After the build: the check reads the build's compile commands and its record of includes.
if (($# == 0)); then step clang-tidy tools/run-clang-tidy.sh; fi
status=0
XDG_RUNTIME_DIR="$runtime_dir" dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24" \
    meson test -C build --print-errorlogs --num-processes 2 "$@" || status=$?
if (($# == 0)); then
    [[ "${PACKAGE:-1}" == 0 ]] || step package tools/package-test.sh
    if [[ "${SANITIZERS:-1}" != 0 ]]; then
        for sanitizer in asan tsan fuzz; do step "$sanitizer" tools/sanitizers.sh "$sanitizer"; done
    fi
fi
python3 - build/meson-logs/testlog.json "$steps" <<'PY' || true
import json, sys
counts = {"OK": 0, "FAIL": 0, "SKIP": 0, "TIMEOUT": 0, "EXPECTEDFAIL": 0, "UNEXPECTEDPASS": 0, "ERROR": 0}
for line in open(sys.argv[1]):
    result = json.loads(line).get("result", "")
    counts[result] = counts.get(result, 0) + 1
for line in open(sys.argv[2]):
    counts[line.strip()] += 1
failed = counts["FAIL"] + counts["TIMEOUT"] + counts["ERROR"] + counts["UNEXPECTEDPASS"]
print(f"{counts['OK'] + counts['EXPECTEDFAIL']} passed, {failed} failed, {counts['SKIP']} skipped")
PY
grep -q FAIL "$steps" && status=1
exit $status
