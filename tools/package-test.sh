#!/usr/bin/env bash
# Builds the Debian package from a clean copy of the committed tree, checks it with lintian,
# installs it, and logs a real user in through the real greetd with the installed
# /usr/bin/glimgate. Needs root; exits 77 (skipped) without it. Removes the package again
# unless it was installed before.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if [[ $(id -u) -ne 0 ]]; then
    echo "SKIPPED package test: needs root to install the package and run greetd"
    exit 77
fi
# A fixed place, so that ccache recognises the compilations of an earlier run.
work=/var/tmp/glimgate-package
rm -rf "$work"
mkdir -p "$work/src"
trap 'rm -rf "$work"' EXIT
git -C "$root" ls-files -z | (cd "$root" && xargs -0 cp --parents -t "$work/src")

cd "$work/src"
echo "building the package..."
started=$SECONDS
if ! DEB_BUILD_OPTIONS="parallel=2 noddebs" dpkg-buildpackage -us -uc -b >"$work/build.log" 2>&1; then
    tail -n 40 "$work/build.log"
    echo "FAIL: dpkg-buildpackage"
    exit 1
fi
deb=$(ls "$work"/glimgate_*.deb)
echo "built $(basename "$deb") in $((SECONDS - started)) s"
lintian_out=$(lintian --fail-on error "$deb" 2>&1 | { grep -v "running with root privileges" || true; }) || { echo "$lintian_out"; echo "FAIL: lintian reports errors"; exit 1; }
[[ -z $lintian_out ]] || echo "$lintian_out"

was_installed=$(dpkg-query -W -f='${Status}' glimgate 2>/dev/null | grep -c 'install ok installed' || true)
[[ $was_installed -eq 0 ]] && trap 'dpkg -r glimgate >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
dpkg -i "$deb" >/dev/null
dpkg -L glimgate | while read -r path; do [[ -f $path ]] && echo "  $path"; done
for option in --version --help; do
    env -u DISPLAY -u WAYLAND_DISPLAY /usr/bin/glimgate "$option" >/dev/null || { echo "FAIL: glimgate $option"; exit 1; }
done
MANWIDTH=80 man --warnings glimgate.toml 2>&1 >/dev/null | grep . && { echo "FAIL: installed manual warns"; exit 1; }

python3 "$root/tests/e2e/greeter_login.py" --installed /usr/bin/glimgate "$root/tools/e2e" user-list

if [[ $was_installed -ne 0 ]]; then
    echo "SKIPPED purge check: glimgate was installed before this test"
    exit 0
fi
# As if the greeter had remembered a login: purging must take that with it.
[[ -d /var/cache/glimgate ]] || { echo "FAIL: the package made no /var/cache/glimgate"; exit 1; }
echo "glimgate 1" >/var/cache/glimgate/choices
files=$(dpkg -L glimgate | while read -r path; do [[ -f $path || $path == /var/cache/glimgate ]] && echo "$path"; done)
dpkg --purge glimgate >/dev/null
left=$(for path in $files; do [[ -e $path ]] && echo "  $path"; done; true)
[[ -e /var/cache/glimgate ]] && left+=$'\n  /var/cache/glimgate'
if [[ -n $left ]]; then
    echo "FAIL: left after purging the package:$left"
    exit 1
fi
echo "PASS: purging the package left none of its files and no /var/cache/glimgate"
