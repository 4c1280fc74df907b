#!/usr/bin/env bash
# A stripped release build of the greeter alone (no tests, no benchmarks), installed under
# PREFIX (default /usr) with its manual pages and examples.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
prefix="${PREFIX:-/usr}"
[[ -f build-release/build.ninja ]] || meson setup build-release --buildtype=release -Dtests=false --prefix="$prefix"
meson compile -C build-release
meson install -C build-release --strip

# The folder of the remembered choices ([remember] directory), private to the greeter's account:
# GREETER_USER, else the account greetd's packages make (_greetd on Debian, greeter elsewhere).
state_dir="${STATE_DIR:-/var/cache/glimgate}"
greeter="${GREETER_USER:-}"
if [[ -z "$greeter" ]]; then
    for candidate in _greetd greeter; do
        if getent passwd "$candidate" >/dev/null; then greeter="$candidate"; break; fi
    done
fi
if [[ -z "$greeter" ]]; then
    echo "install.sh: no greeter account (set GREETER_USER); $state_dir not created" >&2
elif [[ $(id -u) -ne 0 ]]; then
    echo "install.sh: not root; create $state_dir owned by $greeter with mode 0700 for [remember]" >&2
else
    install -d -m 0700 -o "$greeter" -g "$(id -gn "$greeter")" "$state_dir"
fi
