#!/usr/bin/env bash
# Writes a demo set-up into the folder $1: a wallpaper, two session entries and a
# configuration that logs in the demo account.
set -euo pipefail
demo="$1"
mkdir -p "$demo/sessions" "$demo/runtime"
chmod 700 "$demo/runtime"
convert -size 1920x1080 -define gradient:angle=125 gradient:'#101a33'-'#c77b4f' \
    \( -size 1920x1080 radial-gradient:'#f2c27a'-none -channel A -evaluate multiply 0.35 +channel \) \
    -gravity northeast -composite -quality 92 "$demo/wallpaper.jpg"
cat > "$demo/sessions/demo-desktop.desktop" <<DESKTOP
[Desktop Entry]
Name=Demo desktop
Exec=/bin/true demo-desktop
Type=Application
DESKTOP
cat > "$demo/sessions/demo-kiosk.desktop" <<DESKTOP
[Desktop Entry]
Name=Demo kiosk
Exec=/bin/true demo-kiosk
Type=Application
DESKTOP
cat > "$demo/glimgate.toml" <<TOML
[background]
mode = "image"
path = "$demo/wallpaper.jpg"
ken_burns = true

[sessions]
wayland_dirs = ["$demo/sessions"]
xsessions_dirs = []
default = "demo-desktop"

[user]
name = "demo"
TOML
