#!/usr/bin/env bash
# The whole suite: installs what is missing, builds, and runs every test.
# GTK tests run on a virtual X display; end-to-end tests with the real greetd run
# when this runs as root, and so does the Debian package test (tools/package-test.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
tools/install-deps.sh
tools/build.sh
status=0
xvfb-run -a -s "-screen 0 1920x1080x24" meson test -C build --print-errorlogs --num-processes 2 "$@" || status=$?
# A separate step: the Debian package, built from a clean copy, installed, and logged in with.
package=SKIP
if (($# == 0)); then
    package_status=0
    tools/package-test.sh || package_status=$?
    case $package_status in
        0) package=OK ;;
        77) package=SKIP ;;
        *) package=FAIL; status=1 ;;
    esac
fi
PACKAGE_RESULT=$package python3 - build/meson-logs/testlog.json <<'PY' || true
import json, os, sys
counts = {"OK": 0, "FAIL": 0, "SKIP": 0, "TIMEOUT": 0, "EXPECTEDFAIL": 0, "UNEXPECTEDPASS": 0, "ERROR": 0}
for line in open(sys.argv[1]):
    result = json.loads(line).get("result", "")
    counts[result] = counts.get(result, 0) + 1
counts[os.environ["PACKAGE_RESULT"]] += 1
failed = counts["FAIL"] + counts["TIMEOUT"] + counts["ERROR"] + counts["UNEXPECTEDPASS"]
print(f"{counts['OK'] + counts['EXPECTEDFAIL']} passed, {failed} failed, {counts['SKIP']} skipped")
PY
exit $status
