#!/usr/bin/env bash
# Configures (once) and builds glimgate into ./build.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
[[ -f build/build.ninja ]] || meson setup build
meson compile -C build
