#!/usr/bin/env bash
# Installs what is missing, builds, and shows the greeter running against a local
# stand-in for greetd (account "demo", password "demo"): on the current display when
# WAYLAND_DISPLAY or DISPLAY is set, otherwise on a virtual X display, where it saves
# a screenshot (build-try/try-screenshot.png), logs in, and reports how the greeter ended.
# Installs only what building and trying need, builds only the greeter, in its own folder so the
# test suite's build keeps its tests, and removes its temporary folder when done.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
tools/install-deps.sh --try
[[ -f build-try/build.ninja ]] || meson setup build-try -Dtests=false
meson compile -C build-try src/glimgate
greeter="$root/build-try/src/glimgate"

demo="$(mktemp -d /tmp/glimgate-demo.XXXXXX)"
daemon=""
trap '[[ -n $daemon ]] && kill $daemon 2>/dev/null; rm -rf "$demo"' EXIT
tools/demo/prepare.sh "$demo"
python3 tools/demo/greetd_demo.py "$demo/greetd.sock" --user demo --password demo &
daemon=$!
for _ in $(seq 50); do [[ -S "$demo/greetd.sock" ]] && break; sleep 0.1; done
export GREETD_SOCK="$demo/greetd.sock" GLIMGATE_CONFIG="$demo/glimgate.toml"
echo "demo account: demo   password: demo"

if [[ -n "${WAYLAND_DISPLAY:-}" || -n "${DISPLAY:-}" ]]; then
    status=0
    "$greeter" || status=$?
    echo "glimgate exited with status $status"
    exit $status
fi

export XDG_RUNTIME_DIR="$demo/runtime"
shot="$root/build-try/try-screenshot.png"
xvfb-run -a -s "-screen 0 1920x1080x24" bash -c '
    set -u
    "$1" & pid=$!
    wid=""
    for _ in $(seq 100); do wid=$(xdotool search --onlyvisible --name "^glimgate$" 2>/dev/null | head -n1) && [[ -n $wid ]] && break; sleep 0.1; done
    # A bare X server has no window manager to honour full-screen; size the window by hand.
    xdotool windowmove "$wid" 0 0 windowsize "$wid" 1920 1080
    # The pointer starts in the middle of the screen, over the account, whose tooltip would show.
    xdotool mousemove 20 20
    sleep 2
    import -window root "$2"
    xdotool windowfocus --sync "$wid"
    xdotool type --delay 40 demo
    xdotool key Return
    for _ in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
    if kill -0 $pid 2>/dev/null; then echo "glimgate is still running after the login"; kill $pid; exit 1; fi
    wait $pid; status=$?
    echo "glimgate exited with status $status after the demo login"
    exit $status
' _ "$greeter" "$shot"
echo "screenshot: $shot"
