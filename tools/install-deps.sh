#!/usr/bin/env bash
# Installs whatever Debian packages are missing: those of tools/packages-try.txt (building and
# trying the greeter) and, unless --try is given, those of tools/packages.txt (the tests). Idempotent.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
lists=("$here/packages-try.txt")
[[ "${1:-}" == --try ]] || lists+=("$here/packages.txt")
mapfile -t wanted < <(cat "${lists[@]}" | grep -v '^\s*#' | sed 's/\s*#.*//' | grep -v '^\s*$')
missing=()
for package in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
if ((${#missing[@]})); then
    if [[ $(id -u) -ne 0 ]]; then
        echo "missing packages: ${missing[*]} (run as root to install them)" >&2
        exit 1
    fi
    echo "installing: ${missing[*]}"
    apt-get update -q
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
