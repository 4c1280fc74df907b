#!/usr/bin/env python3
"""Several monitors: the login card on the output the configuration names, a backdrop coloured from its
own output's palette on every other one, backdrops added and removed with the outputs; and without the
[monitors] settings one window, as on one monitor. The greeter runs on a sway whose outputs are windows
of a headless sway, so that an output can be unplugged by closing its window."""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from screen_support import (STATE_LIMIT, WaylandProcess, start_demo_greetd, start_headless_sway, start_nested_sway,
                            sway_ipc_socket)

GREETER = sys.argv.pop(1)
# The outer sway tiles the greeter's outputs side by side: two of 1200 x 600, or three of 800 x 600.
OUTER_WIDTH, HEIGHT = 2400, 600
SESSION = "Alpha"
# What the card shows: the account, the question and the session. tesseract misreads one now and
# then, so a card is one on which it reads any of them.
CARD_WORDS = ("demo", "Password", "Alpha")
# Read more surely than the digits alone, which tesseract may take for letters.
CLOCK = re.compile(r"Time\b")
SECONDS = re.compile(r"Time \d\d:\d\d:\d\d")
# A palette whose accent, unlike the built-in one, is a clear red.
RED_PALETTE = {"special": {"background": "#c83228", "foreground": "#ffffff"},
               "colors": {f"color{i}": "#c83228" for i in range(16)}}


def blue(rgb):
    """The blue wallpaper under the veil."""
    r, g, b = rgb
    return b > r + 40 and b > g + 20


class OutputShot:
    """One output captured with grim, as rows of (r, g, b)."""

    def __init__(self, path, output, env):
        subprocess.run(["grim", "-o", output, path], check=True, env=env)
        self.path = path
        with open(path, "rb") as f:
            header = f.read(24)
        self.width, self.height = int.from_bytes(header[16:20], "big"), int.from_bytes(header[20:24], "big")
        self.data = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True,
                                   check=True).stdout

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return self.data[i], self.data[i + 1], self.data[i + 2]

    def red_pixels(self):
        """Pixels of a clear red, as only RED_PALETTE's accent draws them."""
        return sum(1 for i in range(0, len(self.data), 3)
                   if self.data[i] > 150 and self.data[i] - self.data[i + 1] > 100 and self.data[i] - self.data[i + 2] > 100)

    def shows_card(self):
        text = self.text()
        return any(word in text for word in CARD_WORDS)

    def text(self):
        # In grey, the white and grey texts stand out from a coloured wallpaper as they do from black. The
        # card's small names beside their icons are read from a second picture: three times the size, in
        # black on white.
        read = ""
        for treatment in ([], ["-resize", "300%", "-threshold", "45%", "-negate"]):
            grey = self.path + ".grey.png"
            subprocess.run(["convert", self.path, "-colorspace", "Gray", *treatment, grey], check=True)
            read += subprocess.run(["tesseract", grey, "-", "--psm", "11"], capture_output=True, text=True,
                                   check=True).stdout
        return read


class MonitorsSwayTest(unittest.TestCase):
    def setUp(self):
        if not all(shutil.which(tool) for tool in ("sway", "swaymsg", "grim", "convert", "tesseract")):
            self.skipTest("sway, swaymsg, grim, imagemagick or tesseract is not installed")
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        self.shots = os.environ.get("SCREENSHOTS_TO")
        socket_path = start_demo_greetd(self, self.dir.name)
        sessions = os.path.join(self.dir.name, "sessions")
        os.mkdir(sessions)
        with open(os.path.join(sessions, SESSION + ".desktop"), "w") as f:
            f.write(f"[Desktop Entry]\nName={SESSION}\nExec=true\nType=Application\n")
        self.config = (f'[sessions]\nwayland_dirs = ["{sessions}"]\nxsessions_dirs = []\n\n'
                       '[user]\nname = "demo"\n\n[background]\nmode = "color"\n\n[clock]\nformat = "Time %H:%M"\n')
        self.env = {k: v for k, v in os.environ.items()
                    if not k.startswith(("GLIMGATE_", "NO_COLOR", "WAYLAND_", "DISPLAY", "GDK_"))}
        self.env.update({"XDG_RUNTIME_DIR": self.dir.name, "GREETD_SOCK": socket_path, "GSK_RENDERER": "cairo",
                         "GTK_A11Y": "none", "HOME": self.dir.name, "XDG_CONFIG_HOME": self.dir.name,
                         "XDG_CACHE_HOME": os.path.join(self.dir.name, "cache"), "GDK_BACKEND": "wayland"})

    def start(self, outputs, monitors_section="", focused_output=None):
        outer = start_headless_sway(self, self.dir.name, f"output HEADLESS-1 resolution {OUTER_WIDTH}x{HEIGHT}\n")
        self.outer_ipc = sway_ipc_socket(outer)
        socket = start_nested_sway(self, outer, outputs)
        self.env.update({"WAYLAND_DISPLAY": socket, "SWAYSOCK": sway_ipc_socket(socket, (self.outer_ipc,))})
        # The nested sway makes its outputs after its socket: a greeter started before them would
        # begin on fewer monitors than the case is about.
        deadline = time.monotonic() + STATE_LIMIT
        while len(self.outputs()) < outputs:
            self.assertLess(time.monotonic(), deadline, f"the nested sway never showed {outputs} outputs")
            time.sleep(0.05)
        if focused_output:
            self.swaymsg(f"focus output {focused_output}")
        config = os.path.join(self.dir.name, "glimgate.toml")
        with open(config, "w") as f:
            f.write(self.config + monitors_section)
        self.env["GLIMGATE_CONFIG"] = config
        greeter = WaylandProcess(GREETER, self.env)
        self.addCleanup(greeter.stop)
        return greeter

    def unplug(self, output):
        subprocess.run(["swaymsg", "-s", self.outer_ipc, f'[title="wlroots - {output}"] kill'], check=True,
                       capture_output=True)

    def swaymsg(self, *command, check=True):
        return subprocess.run(["swaymsg", *command], env=self.env, capture_output=True, text=True, check=check)

    def windows(self, greeter):
        """{output name: [window titles]} of the greeter's windows, as sway places them."""
        tree = json.loads(self.swaymsg("-t", "get_tree").stdout)
        found = {}

        def walk(node, output):
            if node.get("type") == "output":
                output = node["name"]
            if node.get("pid") == greeter.process.pid:
                found.setdefault(output, []).append(node.get("name"))
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child, output)

        walk(tree, None)
        return {output: sorted(titles) for output, titles in found.items()}

    def outputs(self):
        return [o["name"] for o in json.loads(self.swaymsg("-t", "get_outputs").stdout) if o.get("active")]

    def wait_for_windows(self, greeter, expected, timeout=60):
        """Until the greeter's windows are `expected`, or what `expected()` says at the time."""
        deadline = time.monotonic() + timeout
        while True:
            greeter.assert_alive()
            found = self.windows(greeter)
            expected_now = expected() if callable(expected) else expected
            if found == expected_now:
                return
            if time.monotonic() > deadline:
                self.fail(f"windows {found}, expected {expected_now}")
            time.sleep(0.1)

    def shot_until(self, greeter, output, name, predicate, timeout=60):
        """The first capture of `output` for which predicate(shot) holds, or the last one taken."""
        path = os.path.join(self.dir.name, name)
        deadline = time.monotonic() + timeout
        while True:
            greeter.assert_alive()
            shot = OutputShot(path, output, self.env)
            if predicate(shot) or time.monotonic() > deadline:
                if self.shots:
                    shutil.copy(path, self.shots)
                return shot
            time.sleep(0.2)

    def test_card_on_the_named_output_and_a_backdrop_in_its_own_colours_on_the_other(self):
        palettes = os.path.join(self.dir.name, "lumo", "palettes")
        os.makedirs(palettes)
        with open(os.path.join(palettes, "WL-1.json"), "w") as f:
            json.dump(RED_PALETTE, f)
        wallpaper = os.path.join(self.dir.name, "blue.png")
        subprocess.run(["convert", "-size", "64x48", "xc:#2050d0", wallpaper], check=True)
        self.config = self.config.replace('mode = "color"', f'mode = "image"\npath = "{wallpaper}"')
        # sway gives the keyboard to a new window on its focused output only, so an administrator who
        # puts the card elsewhere focuses that output in sway's configuration; this is that configuration.
        greeter = self.start(2, '\n[monitors]\ncard_output = "WL-2"\ncover_others = true\nclock_on_others = true\n',
                             focused_output="WL-2")
        self.wait_for_windows(greeter, {"WL-1": ["glimgate backdrop"], "WL-2": ["glimgate"]})
        self.assertEqual(self.focused_titles(greeter), ["glimgate"])

        card = self.shot_until(greeter, "WL-2", "card-output.png", lambda s: s.shows_card())
        self.assertTrue(card.shows_card(), "no card on the named output")
        self.assertEqual(card.red_pixels(), 0, "the card's output took the other output's palette")
        self.assertTrue(blue(card.pixel(10, card.height // 2)), "no wallpaper on the card's output")

        backdrop = self.shot_until(greeter, "WL-1", "backdrop-output.png",
                                   lambda s: s.red_pixels() > 50 and CLOCK.search(s.text()))
        text = backdrop.text()
        self.assertGreater(backdrop.red_pixels(), 50, "the backdrop's accent rule is not in its output's red")
        self.assertFalse(backdrop.shows_card(), "a card on the backdrop")
        self.assertRegex(text, CLOCK, "no clock on the backdrop")
        self.assertTrue(blue(backdrop.pixel(10, backdrop.height // 2)), "no wallpaper on the backdrop")

    def test_outputs_added_and_removed_gain_and_lose_a_backdrop_with_the_clock(self):
        self.config = self.config.replace('format = "Time %H:%M"', 'format = "Time %H:%M:%S"') + 'date_format = ""\n'
        # The card stays where the compositor puts it, on the focused output, though sway shows the window
        # on both outputs for a moment as it settles it.
        greeter = self.start(2, '\n[monitors]\ncover_others = true\nclock_on_others = true\n')
        self.wait_for_windows(greeter, {"WL-1": ["glimgate"], "WL-2": ["glimgate backdrop"]})
        self.assertEqual(self.focused_titles(greeter), ["glimgate"])

        self.swaymsg("create_output")
        self.wait_for_windows(greeter, {"WL-1": ["glimgate"], "WL-2": ["glimgate backdrop"],
                                        "WL-3": ["glimgate backdrop"]})
        shot = self.shot_until(greeter, "WL-3", "added-output.png", lambda s: SECONDS.search(s.text()))
        first_reading = SECONDS.search(shot.text())
        self.assertIsNotNone(first_reading, "no clock on the added output's backdrop")
        self.assertFalse(shot.shows_card(), "a card on the added output")
        # The backdrop's clock goes on with the card's.
        def ticked(shot):
            reading = SECONDS.search(shot.text())
            return reading is not None and reading.group() != first_reading.group()
        self.assertTrue(ticked(self.shot_until(greeter, "WL-3", "added-output-later.png", ticked)),
                        "the backdrop's clock stands still")

        self.unplug("WL-3")
        # Under load the nested sway has been seen to lose a further output with WL-3's window;
        # whatever outputs remain, each has exactly its one window.
        self.wait_for_windows(greeter, lambda: {output: ["glimgate"] if output == "WL-1" else ["glimgate backdrop"]
                                                for output in self.outputs()})
        self.assertNotIn("WL-3", self.outputs())
        greeter.wait_for_log("backdrop removed from WL-3")
        shot = self.shot_until(greeter, "WL-1", "after-unplug.png", lambda s: s.shows_card())
        self.assertTrue(shot.shows_card())

    def focused_titles(self, greeter):
        tree = json.loads(self.swaymsg("-t", "get_tree").stdout)
        titles = []

        def walk(node):
            if node.get("focused") and node.get("pid") == greeter.process.pid:
                titles.append(node.get("name"))
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)

        walk(tree)
        return titles

    def check_one_window(self, outputs):
        greeter = self.start(outputs)
        self.wait_for_windows(greeter, {"WL-1": ["glimgate"]})
        # Nothing arrives later either: by the time the card is painted the screen is complete.
        shot = self.shot_until(greeter, "WL-1", f"default-{outputs}.png", lambda s: s.shows_card())
        self.assertTrue(shot.shows_card())
        self.assertEqual(self.windows(greeter), {"WL-1": ["glimgate"]})
        self.assertNotIn("backdrop", greeter.log())

    def test_without_monitor_settings_one_window_on_one_output(self):
        self.check_one_window(1)

    def test_without_monitor_settings_one_window_on_two_outputs(self):
        self.check_one_window(2)

if __name__ == "__main__":
    unittest.main(verbosity=2)
