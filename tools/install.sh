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
