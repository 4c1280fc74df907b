#!/usr/bin/env python3
"""Wallpapers as a person sees them on an X display (screenshots of the root window with
ImageMagick's import) and on a headless sway (grim), pixels sampled away from the card."""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from screen_support import FullScreenGreeter, screen_size, start_headless_sway

GREETER = sys.argv.pop(1)


def row_of_pixels(shot, x, y, count):
    """(r, g, b) of `count` pixels from (x, y) to the right."""
    text = subprocess.run(["convert", shot, "-crop", f"{count}x1+{x}+{y}", "+repage", "-depth", "8", "txt:-"],
                          capture_output=True, text=True, check=True).stdout
    pixels = []
    for line in text.splitlines()[1:]:
        values = line.split("(", 1)[1].split(")", 1)[0].split(",")
        pixels.append(tuple(round(float(v)) for v in values[:3]))
    return pixels


class WallpaperScreenTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.env = {k: v for k, v in os.environ.items() if not k.startswith(("GLIMGATE_", "NO_COLOR", "WAYLAND_"))}
        self.env.update({"XDG_RUNTIME_DIR": self.dir.name, "GREETD_SOCK": os.path.join(self.dir.name, "none"),
                         "GSK_RENDERER": "cairo", "HOME": self.dir.name, "XDG_CONFIG_HOME": self.dir.name})
        self.width, self.height = screen_size()
        # Left and right of the card, where the veil is lightest: only the wallpaper and the veil are there.
        # At scale 2 on a 1280x1024 screen, a card with an account row and a wrapped notice reaches 22 %.
        self.left = (self.width * 8 // 100, self.height * 42 // 100)
        self.right = (self.width * 92 // 100, self.height * 42 // 100)

    def tearDown(self):
        self.dir.cleanup()

    def image(self, name, *convert_arguments):
        path = os.path.join(self.dir.name, name)
        subprocess.run(["convert", *convert_arguments, path], check=True)
        return path

    def start(self, mode, path="", env=None):
        config = os.path.join(self.dir.name, "glimgate.toml")
        with open(config, "w") as f:
            f.write(f"[background]\nmode = \"{mode}\"\npath = \"{path}\"\nken_burns = false\n")
        greeter = FullScreenGreeter(GREETER, dict(env or self.env, GLIMGATE_CONFIG=config), self.dir.name)
        self.addCleanup(greeter.stop)
        return greeter

    def pixel(self, shot, point):
        return row_of_pixels(shot, point[0], point[1], 1)[0]

    def test_a_very_long_picture_is_drawn_and_the_greeter_lives(self):
        # Covering 1920x1080 takes a 1920x192000 copy: far past what a surface may hold.
        tall = self.image("tall.png", "-size", "100x10000", "xc:#20c040")
        greeter = self.start("image", tall)

        def green(shot):
            r, g, b = self.pixel(shot, self.left)
            return g > r + 30 and g > b + 20

        shot = greeter.screen_until(green)
        self.assertTrue(green(shot), f"left of the card: {self.pixel(shot, self.left)}")
        greeter.assert_alive()

    def test_transparent_parts_show_the_window_background(self):
        colour = self.start("color")
        seen = []

        def settled(shot):
            # The X root's own pattern is not one colour; the window's background is.
            row = row_of_pixels(shot, self.right[0] - 8, self.right[1], 16)
            seen.append(row[8])
            uniform = all(max(abs(a - b) for a, b in zip(p, row[0])) <= 2 for p in row)
            return uniform and len(seen) >= 2 and seen[-1] == seen[-2]

        colour.screen_until(settled)
        background = seen[-1]
        colour.stop()
        self.assertGreater(sum(background), 15, "the colour background is distinguishable from black")

        half = self.image("half.png", "-size", f"{self.width}x{self.height}", "xc:none", "-fill", "#e02020",
                          "-draw", f"rectangle 0,0 {self.width // 2},{self.height}")
        greeter = self.start("image", half)

        def drawn(shot):
            r, g, b = self.pixel(shot, self.left)
            return r > g + 40 and all(abs(a - e) <= 3 for a, e in zip(self.pixel(shot, self.right), background))

        shot = greeter.screen_until(drawn)
        self.assertTrue(drawn(shot), f"opaque half {self.pixel(shot, self.left)}, transparent half "
                                     f"{self.pixel(shot, self.right)}, background {background}")

    def test_a_scale_2_screen_shows_every_device_pixel_of_the_picture(self):
        # One-pixel black and white columns survive only if drawn at device pixels.
        stripes = self.image("columns.png", "-size", "2x1", "xc:white", "-fill", "black", "-draw", "point 0,0",
                             "-write", "mpr:pair", "+delete", "-size", f"{self.width}x{self.height}", "tile:mpr:pair")
        greeter = self.start("image", stripes, dict(self.env, GDK_SCALE="2"))

        def sharp(shot):
            row = row_of_pixels(shot, self.left[0], self.left[1], 16)
            steps = [abs(sum(a) - sum(b)) / 3 for a, b in zip(row, row[1:])]
            return min(steps) > 60

        shot = greeter.screen_until(sharp)
        self.assertTrue(sharp(shot), f"neighbouring pixels: {row_of_pixels(shot, self.left[0], self.left[1], 8)}")


class WallpaperSwayTest(unittest.TestCase):
    """A scale-2 output of a headless sway (run as "nobody" when this runs as root), captured with grim."""

    WIDTH, HEIGHT = 1600, 1200

    def setUp(self):
        if not shutil.which("sway") or not shutil.which("grim"):
            self.skipTest("sway or grim is not installed")
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        self.socket = start_headless_sway(self, self.dir.name,
                                          f"output HEADLESS-1 resolution {self.WIDTH}x{self.HEIGHT} scale 2\n")

    def test_a_scale_2_output_shows_every_device_pixel_of_the_picture(self):
        columns = os.path.join(self.dir.name, "columns.png")
        subprocess.run(["convert", "-size", "2x1", "xc:white", "-fill", "black", "-draw", "point 0,0", "-write",
                        "mpr:pair", "+delete", "-size", f"{self.WIDTH}x{self.HEIGHT}", "tile:mpr:pair", columns],
                       check=True)
        config = os.path.join(self.dir.name, "glimgate.toml")
        with open(config, "w") as f:
            f.write(f"[background]\nmode = \"image\"\npath = \"{columns}\"\n")
        env = {k: v for k, v in os.environ.items() if not k.startswith(("GLIMGATE_", "DISPLAY", "GDK_"))}
        env.update({"WAYLAND_DISPLAY": self.socket, "GDK_BACKEND": "wayland", "GLIMGATE_CONFIG": config,
                    "XDG_RUNTIME_DIR": self.dir.name, "GREETD_SOCK": os.path.join(self.dir.name, "none"),
                    "GSK_RENDERER": "cairo", "HOME": self.dir.name, "XDG_CONFIG_HOME": self.dir.name})
        with tempfile.TemporaryFile() as err:
            greeter = subprocess.Popen([GREETER], env=env, stdout=subprocess.DEVNULL, stderr=err)
            self.addCleanup(greeter.wait, 10)
            self.addCleanup(greeter.terminate)
            shot = os.path.join(self.dir.name, "output.png")
            x, y = self.WIDTH * 22 // 100, self.HEIGHT * 42 // 100
            row = []
            deadline = time.monotonic() + 30
            while time.monotonic() < deadline:
                if greeter.poll() is not None:
                    err.seek(0)
                    self.fail(f"glimgate ended with status {greeter.returncode}: {err.read().decode(errors='replace')}")
                capture = subprocess.run(["grim", "-o", "HEADLESS-1", shot], env=env, capture_output=True)
                if capture.returncode == 0:
                    row = row_of_pixels(shot, x, y, 16)
                    if min(abs(sum(a) - sum(b)) / 3 for a, b in zip(row, row[1:])) > 60:
                        return
                time.sleep(0.1)
            self.fail(f"neighbouring pixels at {x},{y}: {row[:8]}")


if __name__ == "__main__":
    unittest.main(verbosity=2)
