#!/usr/bin/env bash
# Installs what is missing, builds, and shows the greeter running: on the current
# display when WAYLAND_DISPLAY or DISPLAY is set, otherwise on a virtual X display,
# where it saves a screenshot and prints its path.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
tools/install-deps.sh
tools/build.sh
greeter="$root/build/src/glimgate"

if [[ -n "${WAYLAND_DISPLAY:-}" || -n "${DISPLAY:-}" ]]; then
    exec "$greeter"
fi

shot="${TMPDIR:-/tmp}/glimgate-screenshot.png"
xvfb-run -a -s "-screen 0 1920x1080x24" bash -c '
    "$1" & pid=$!
    for _ in $(seq 50); do xdotool search --name "^glimgate$" >/dev/null 2>&1 && break; sleep 0.1; done
    sleep 1.5
    import -window root "$2"
    kill $pid; wait $pid 2>/dev/null || true
' _ "$greeter" "$shot"
echo "screenshot: $shot"
