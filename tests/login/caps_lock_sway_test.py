#!/usr/bin/env python3
"""The Caps Lock warning on Wayland: under a headless sway, wtype holds Caps Lock on a virtual keyboard
while the card asks for a password; the warning icon shows in the entry, in the palette's yellow, and
goes when Caps Lock is let go."""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from screen_support import WaylandProcess, start_demo_greetd, start_headless_sway

GREETER = sys.argv.pop(1)
# In this palette only the warning, drawn in the palette's yellow, has a colour; all else is grey.
PALETTE = {"special": {"background": "#202020", "foreground": "#f0f0f0"},
           "colors": {f"color{i}": "#e0c000" if i == 3 else "#808080" for i in range(16)}}
# Long enough to see the warning drawn on a busy machine.
HOLD_SECONDS = 12


class CapsLockSwayTest(unittest.TestCase):
    def setUp(self):
        if not all(shutil.which(tool) for tool in ("sway", "wtype", "grim", "convert")):
            self.skipTest("sway, wtype, grim or imagemagick is not installed")
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        socket_path = start_demo_greetd(self, self.dir.name)
        sessions = os.path.join(self.dir.name, "sessions")
        os.mkdir(sessions)
        with open(os.path.join(sessions, "alpha.desktop"), "w") as f:
            f.write("[Desktop Entry]\nName=Alpha\nExec=true\nType=Application\n")
        config = os.path.join(self.dir.name, "glimgate.toml")
        with open(config, "w") as f:
            f.write(f'[sessions]\nwayland_dirs = ["{sessions}"]\nxsessions_dirs = []\n\n[user]\nname = "demo"\n\n'
                    '[background]\nmode = "color"\n')
        palettes = os.path.join(self.dir.name, "lumo", "palettes")
        os.makedirs(palettes)
        with open(os.path.join(palettes, "HEADLESS-1.json"), "w") as f:
            json.dump(PALETTE, f)
        wayland = start_headless_sway(self, self.dir.name, "output HEADLESS-1 resolution 1024x768\n")
        self.env = {k: v for k, v in os.environ.items()
                    if not k.startswith(("GLIMGATE_", "NO_COLOR", "WAYLAND_", "DISPLAY", "GDK_"))}
        self.env.update({"XDG_RUNTIME_DIR": self.dir.name, "WAYLAND_DISPLAY": wayland, "GREETD_SOCK": socket_path,
                         "GLIMGATE_CONFIG": config, "GSK_RENDERER": "cairo", "GTK_A11Y": "none",
                         "HOME": self.dir.name, "XDG_CONFIG_HOME": self.dir.name, "GDK_BACKEND": "wayland",
                         "XDG_CACHE_HOME": os.path.join(self.dir.name, "cache")})

    def coloured_pixels_until(self, name, predicate, timeout=30):
        """The green pixels of the first shot for which predicate holds, or of the last one taken."""
        deadline = time.monotonic() + timeout
        while True:
            count = self.coloured_pixels(name)
            if predicate(count) or time.monotonic() > deadline:
                return count
            time.sleep(0.2)

    def coloured_pixels(self, name):
        path = os.path.join(self.dir.name, name)
        subprocess.run(["grim", "-o", "HEADLESS-1", path], check=True, env=self.env)
        data = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
        if os.environ.get("SCREENSHOTS_TO"):
            shutil.copy(path, os.environ["SCREENSHOTS_TO"])
        return sum(1 for i in range(0, len(data), 3) if max(data[i:i + 3]) - min(data[i:i + 3]) > 80)

    def test_warning_follows_caps_lock_held_on_a_virtual_keyboard(self):
        greeter = WaylandProcess(GREETER, self.env)
        self.addCleanup(greeter.stop)
        greeter.wait_for_log("Busy -> Prompting")
        self.assertEqual(self.coloured_pixels("caps-off.png"), 0, "something on the screen has a colour")

        # One virtual keyboard presses Caps Lock, holds it and lets it go: a second keyboard's modifiers are
        # not always passed on by sway, and the holder's end alone does not always reach the greeter.
        caps = subprocess.Popen(["wtype", "-M", "capslock", "-s", str(HOLD_SECONDS * 1000), "-m", "capslock",
                                 "-s", "500"], env=self.env)
        self.addCleanup(caps.wait)
        self.addCleanup(caps.kill)
        greeter.wait_for_log("caps lock warning shown")
        self.assertGreater(self.coloured_pixels_until("caps-on.png", lambda n: n > 20), 20,
                           "no warning icon in the entry")

        greeter.wait_for_log("caps lock warning hidden", HOLD_SECONDS + 30)
        self.assertEqual(self.coloured_pixels_until("caps-off-again.png", lambda n: n == 0), 0,
                         "the warning icon stays")
        greeter.assert_alive()


if __name__ == "__main__":
    unittest.main(verbosity=2)
