#!/usr/bin/env bash
# The whole suite: installs what is missing, builds, and runs every test.
# GTK tests run on a virtual X display; end-to-end tests with the real greetd run
# when this runs as root. Then the suite again under sanitizers, and each fuzz target
# briefly (tools/sanitizers.sh); SANITIZERS=0 leaves those out.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
tools/install-deps.sh
tools/build.sh
status=0
xvfb-run -a -s "-screen 0 1920x1080x24" meson test -C build --print-errorlogs --num-processes 2 "$@" || status=$?
python3 - build/meson-logs/testlog.json <<'PY' || true
import json, sys
counts = {"OK": 0, "FAIL": 0, "SKIP": 0, "TIMEOUT": 0, "EXPECTEDFAIL": 0, "UNEXPECTEDPASS": 0, "ERROR": 0}
for line in open(sys.argv[1]):
    result = json.loads(line).get("result", "")
    counts[result] = counts.get(result, 0) + 1
failed = counts["FAIL"] + counts["TIMEOUT"] + counts["ERROR"] + counts["UNEXPECTEDPASS"]
print(f"{counts['OK'] + counts['EXPECTEDFAIL']} passed, {failed} failed, {counts['SKIP']} skipped")
PY
if [[ "${SANITIZERS:-1}" != 0 ]]; then
    for step in asan tsan fuzz; do
        started=$SECONDS
        tools/sanitizers.sh "$step" || { echo "$step: FAILED"; status=1; }
        echo "$step: $((SECONDS - started)) s"
    done
fi
exit $status
