#!/usr/bin/env bash
# Configures (once) and builds glimgate into ./build; arguments go to the first `meson setup`,
# or reconfigure an existing build when they differ.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
if [[ -f build/build.ninja ]]; then
    (($# == 0)) || meson configure build "$@" >/dev/null
else
    meson setup build "$@"
fi
meson compile -C build
