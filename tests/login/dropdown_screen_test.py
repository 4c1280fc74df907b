#!/usr/bin/env python3
"""The open session list as a person sees it: every row's text stands out from its background,
the selected row included, with the built-in colours and with a light accent from a wal palette."""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from screen_support import FullScreenGreeter, WaylandProcess, screen_size, start_demo_greetd, start_headless_sway

GREETER = sys.argv.pop(1)
SESSIONS = ("Alpha", "Beta", "Gamma")
MINIMUM_CONTRAST = 4.5
# A line of the list holds text where a pixel stands this far from the line's background;
# the edges of a row's rounded background stay below it.
TEXT_CONTRAST = 2.0


class Shot:
    """A screenshot of the whole screen as rows of (r, g, b)."""

    def __init__(self, path, width, height, capture=("import", "-window", "root"), env=None):
        subprocess.run([*capture, path], check=True, env=env)
        data = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
        self.width, self.height, self.data = width, height, data

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return self.data[i], self.data[i + 1], self.data[i + 2]


def luminance(rgb):
    def linear(c):
        c /= 255.0
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (linear(c) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def most_common(pixels):
    counts = {}
    for p in pixels:
        counts[p] = counts.get(p, 0) + 1
    return max(counts, key=counts.get)


def changed_box(before, after):
    """The bounding box (x0, y0, x1, y1) of the pixels that differ, or None."""
    xs, ys = [], []
    for y in range(0, before.height, 2):
        row = slice(y * before.width * 3, (y + 1) * before.width * 3)
        if before.data[row] == after.data[row]:
            continue
        for x in range(0, before.width, 2):
            if before.pixel(x, y) != after.pixel(x, y):
                xs.append(x)
                ys.append(y)
    if not xs:
        return None
    return min(xs), min(ys), max(xs), max(ys)


def text_lines(shot, box, skipped):
    """For each run of lines holding text inside the box, outside the lines `skipped`:
    (text colour, background, contrast)."""
    x0, y0, x1, y1 = box
    # The middle of the popover: its list, clear of the shadow at the sides.
    inset = (x1 - x0) * 15 // 100
    xs = range(x0 + inset, x1 - inset)
    found, current = [], None
    for y in range(y0, y1 + 1):
        if y in skipped:
            continue
        pixels = [shot.pixel(x, y) for x in xs]
        background = most_common(pixels)
        ink = max(pixels, key=lambda p: contrast(p, background))
        if contrast(ink, background) >= TEXT_CONTRAST:
            if current is None:
                current = []
            current.extend(pixels)
        elif current is not None:
            found.append(current)
            current = None
    if current is not None:
        found.append(current)
    lines = []
    for pixels in found:
        background = most_common(pixels)
        ink = max(pixels, key=lambda p: contrast(p, background))
        lines.append((ink, background, contrast(ink, background)))
    return lines


class DropdownScreenTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        self.width, self.height = screen_size()
        socket_path = start_demo_greetd(self, self.dir.name)
        sessions = os.path.join(self.dir.name, "sessions")
        os.mkdir(sessions)
        for name in SESSIONS:
            with open(os.path.join(sessions, name + ".desktop"), "w") as f:
                f.write(f"[Desktop Entry]\nName={name}\nExec=true\nType=Application\n")
        config = os.path.join(self.dir.name, "glimgate.toml")
        # Without the accessibility button's row, the session picker is the card's last row.
        with open(config, "w") as f:
            f.write(f'[sessions]\nwayland_dirs = ["{sessions}"]\nxsessions_dirs = []\n\n[user]\nname = "demo"\n\n'
                    '[background]\nmode = "color"\nken_burns = false\n\n[accessibility]\nmenu = false\n')
        self.cache = os.path.join(self.dir.name, "cache")
        self.env = {k: v for k, v in os.environ.items() if not k.startswith(("GLIMGATE_", "NO_COLOR", "WAYLAND_"))}
        self.env.update({"XDG_RUNTIME_DIR": self.dir.name, "GREETD_SOCK": socket_path, "GLIMGATE_CONFIG": config,
                         "GSK_RENDERER": "cairo", "GTK_A11Y": "none", "HOME": self.dir.name,
                         "XDG_CONFIG_HOME": self.dir.name, "XDG_CACHE_HOME": self.cache})

    def shot(self, name):
        return Shot(os.path.join(self.dir.name, name), self.width, self.height)

    def start_greeter(self):
        greeter = FullScreenGreeter(GREETER, self.env, self.dir.name)
        self.addCleanup(greeter.stop)
        return greeter

    def open_list(self, picker):
        subprocess.run(["xdotool", "mousemove", str(self.width // 2), str(picker), "click", "1"], check=True)

    def leave_list(self):
        # The row under the pointer would be hovered; the pointer leaves so every row shows its resting state.
        subprocess.run(["xdotool", "mousemove", "0", "0"], check=True)

    def settled(self, greeter, name, timeout=30):
        """A screenshot taken once two in a row are alike: the card's entrance is over."""
        deadline = time.monotonic() + timeout
        previous = self.shot(name)
        while True:
            greeter.assert_alive()
            current = self.shot(name)
            if current.data == previous.data or time.monotonic() > deadline:
                return current
            previous = current

    def card_bottom(self, shot):
        """The lowest line of the card on the screen's middle column."""
        x = self.width // 2
        background = luminance(shot.pixel(x, self.height - 1))
        for y in range(self.height - 1, 0, -1):
            if luminance(shot.pixel(x, y)) > background + 0.004:
                return y
        self.fail("no card on the screen")

    def open_list_lines(self, palette_name):
        greeter = self.start_greeter()
        closed = self.settled(greeter, "closed.png")
        # The session picker is the card's last row: 24 px of padding and half its height above the card's edge.
        picker = self.card_bottom(closed) - 46
        self.open_list(picker)
        # The picker and the entry above it change too (focus, hover), and so does the focus ring drawn
        # a few pixels outside the picker; the list opens below them.
        skipped = range(0, picker + 30)
        deadline = time.monotonic() + 30
        while True:
            greeter.assert_alive()
            opened = self.shot(palette_name + "-open.png")
            box = changed_box(closed, opened)
            lines = text_lines(opened, box, skipped) if box else []
            if len(lines) >= len(SESSIONS) or time.monotonic() > deadline:
                break
        self.leave_list()
        opened = self.settled(greeter, palette_name + "-open.png")
        box = changed_box(closed, opened)
        self.assertIsNotNone(box, "the list did not open")
        return text_lines(opened, box, skipped)

    def check_rows(self, palette_name):
        lines = self.open_list_lines(palette_name)
        report = ", ".join(f"{ink} on {background}: {ratio:.2f}" for ink, background, ratio in lines)
        print(f"{palette_name}: {report}", file=sys.stderr)
        if os.environ.get("SCREENSHOTS_TO"):
            subprocess.run(["cp", os.path.join(self.dir.name, palette_name + "-open.png"), os.environ["SCREENSHOTS_TO"]])
        self.assertEqual(len(lines), len(SESSIONS), f"rows with readable text: {report}")
        for ink, background, ratio in lines:
            self.assertGreaterEqual(ratio, MINIMUM_CONTRAST, f"{ink} on {background}")

    def test_rows_are_readable_with_the_built_in_palette(self):
        self.check_rows("built-in")

    def test_rows_are_readable_with_a_light_wal_palette(self):
        os.makedirs(os.path.join(self.cache, "wal"))
        colours = {f"color{i}": "#f4efe6" for i in range(16)}
        with open(os.path.join(self.cache, "wal", "colors.json"), "w") as f:
            json.dump({"special": {"background": "#f4efe6", "foreground": "#202020"}, "colors": colours}, f)
        self.check_rows("light")


class DropdownSwayTest(DropdownScreenTest):
    """The same rows on a headless sway, captured with grim and opened from the keyboard (wtype)."""

    def setUp(self):
        super().setUp()
        if not shutil.which("sway") or not shutil.which("grim") or not shutil.which("wtype"):
            self.skipTest("sway, grim or wtype is not installed")
        self.width, self.height = 1280, 800
        socket = start_headless_sway(self, self.dir.name,
                                     f"output HEADLESS-1 resolution {self.width}x{self.height}\n")
        self.env = {k: v for k, v in self.env.items() if not k.startswith(("DISPLAY", "GDK_"))}
        self.env.update({"WAYLAND_DISPLAY": socket, "GDK_BACKEND": "wayland"})

    def shot(self, name):
        return Shot(os.path.join(self.dir.name, name), self.width, self.height, ("grim", "-o", "HEADLESS-1"),
                    self.env)

    def start_greeter(self):
        greeter = WaylandProcess(GREETER, self.env)
        self.addCleanup(greeter.stop)
        return greeter

    def open_list(self, picker):
        # The entry has the focus; the picker is next. The pause lets the compositor hand the new virtual
        # keyboard's keymap to the window before the first key.
        subprocess.run(["wtype", "-s", "400", "-k", "Tab", "-s", "200", "-k", "space"], env=self.env, check=True)

    def leave_list(self):
        pass


if __name__ == "__main__":
    unittest.main(verbosity=2)
