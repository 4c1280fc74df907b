#!/usr/bin/env python3
"""The greeter as a process on an X display: its window, its exit-free start-up under
a bad environment, the configuration warning and the log output."""

import os
import re
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from screen_support import DISPLAY_FAILURE, STATE_LIMIT, start_demo_greetd

GREETER = sys.argv.pop(1)
ERROR_RED = "#ff6b6b"
MARK = "#ff00ff"  # a colour the screen never shows
ANSI = re.compile(r"\x1b\[[0-9;]*m")
DISPLAY_ATTEMPTS = 3


def window_ids(pid):
    result = subprocess.run(["xdotool", "search", "--pid", str(pid), "--name", "^glimgate$"],
                            capture_output=True, text=True)
    return result.stdout.split()


class Greeter:
    def __init__(self, env):
        self.out = tempfile.TemporaryFile()
        self.err = tempfile.TemporaryFile()
        self.started = time.monotonic()
        self.mapped_after = None  # seconds from the start to the window
        self.process = subprocess.Popen([GREETER], env=env, stdout=self.out, stderr=self.err)

    def wait_for_window(self, timeout=STATE_LIMIT):
        while time.monotonic() - self.started < timeout:
            if self.process.poll() is not None:
                return None
            if window_ids(self.process.pid):
                self.mapped_after = time.monotonic() - self.started
                return self.mapped_after
            time.sleep(0.02)
        return None

    def wait_for_output(self, needle, timeout=STATE_LIMIT):
        while time.monotonic() - self.started < timeout:
            if self.process.poll() is not None:
                return False
            self.out.seek(0)
            if needle in ANSI.sub("", self.out.read().decode(errors="replace")):
                return True
            time.sleep(0.05)
        return False

    def stop(self):
        alive = self.process.poll() is None
        self.process.terminate()
        self.process.wait(timeout=10)
        self.out.seek(0)
        self.err.seek(0)
        out, err = self.out.read().decode(errors="replace"), self.err.read().decode(errors="replace")
        self.out.close()
        self.err.close()
        self.err_text = err
        if not alive:
            print(f"glimgate ended on its own with status {self.process.returncode}; its stderr:\n{err}",
                  file=sys.stderr)
        return alive, out, err

    def display_refused(self):
        """A greeter that cannot open its display aborts by design; on a busy machine Xvfb sometimes refuses."""
        return self.process.returncode == -6 and DISPLAY_FAILURE in self.err_text


def screenshot(path):
    subprocess.run(["import", "-window", "root", path], check=True)
    return path


def pixels_like(path, colour, geometry="200x200+0+0", fuzz="12%"):
    """How many pixels of the region are within a small distance of the colour."""
    result = subprocess.run(["convert", path, "-crop", geometry, "+repage", "-fuzz", fuzz, "-fill", MARK, "-opaque", colour,
                             "-fill", "black", "+opaque", MARK, "-fill", "white", "-opaque", MARK, "-format", "%[fx:mean*w*h]",
                             "info:"], capture_output=True, text=True, check=True)
    return float(result.stdout)


def lit_share(path, geometry="200x200+0+0"):
    """The share of the region that is not the black of an empty screen."""
    return 1.0 - pixels_like(path, "#000000", geometry, fuzz="2%") / 40000.0


class ProcessTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.env = {k: v for k, v in os.environ.items() if not k.startswith(("GLIMGATE_", "NO_COLOR", "WAYLAND_"))}
        self.env.update({"XDG_RUNTIME_DIR": self.dir.name, "GREETD_SOCK": os.path.join(self.dir.name, "none"),
                         "GLIMGATE_CONFIG": os.path.join(self.dir.name, "absent.toml"), "GSK_RENDERER": "cairo",
                         # An accessibility bus an earlier run left on the display would be logged as unreachable.
                         "GTK_A11Y": "none"})

    def tearDown(self):
        self.dir.cleanup()

    def greeter_with_window(self, env):
        """A greeter whose window shows, started again when the X server refused its connection."""
        for attempt in range(DISPLAY_ATTEMPTS):
            greeter = Greeter(env)
            if greeter.wait_for_window() is not None:
                return greeter
            alive, _, err = greeter.stop()
            if alive or not greeter.display_refused():
                self.fail(f"no window titled glimgate; stderr: {err}")
            print(f"the X server refused the greeter's connection (attempt {attempt + 1}); starting it again",
                  file=sys.stderr)
        self.fail(f"the X server refused the greeter's connection {DISPLAY_ATTEMPTS} times")

    def run_greeter(self, env, settle=1.0, logged=None):
        """Starts the greeter, waits for its window (and the log line `logged`), lets it run `settle` seconds."""
        greeter = self.greeter_with_window(env)
        if logged:
            greeter.wait_for_output(logged)
        time.sleep(settle)
        alive, out, err = greeter.stop()
        return greeter.mapped_after, alive, out, err

    # How quickly is bench/app/startup.py's to say: a busy machine may take any time.
    def test_maps_one_window_and_stays_up_quietly(self):
        mapped_after, alive, out, err = self.run_greeter(self.env)
        self.assertIsNotNone(mapped_after, "no window titled glimgate")
        self.assertTrue(alive, "the greeter ended on its own")
        self.assertEqual(out, "", "nothing is logged by default")
        self.assertEqual(err, "")

    def test_malformed_configuration_warns_once_and_starts(self):
        path = os.path.join(self.dir.name, "bad.toml")
        with open(path, "w") as f:
            f.write("[background]\nken_burns = \"yes\"\n")
        mapped_after, alive, _, err = self.run_greeter(dict(self.env, GLIMGATE_CONFIG=path))
        self.assertIsNotNone(mapped_after)
        self.assertTrue(alive)
        lines = err.splitlines()
        self.assertEqual(len(lines), 1, err)
        self.assertRegex(lines[0], r"^warning: failed to parse " + re.escape(path) + r": .*background\.ken_burns.*; using defaults$")

    def test_debug_logging_is_coloured_unless_no_color(self):
        for no_color, coloured in (("", True), ("1", False)):
            env = dict(self.env, GLIMGATE_LOG="debug", NO_COLOR=no_color)
            _, alive, out, err = self.run_greeter(env, settle=0.2, logged="first frame painted")
            self.assertTrue(alive, err)
            self.assertIn("first frame painted", ANSI.sub("", out))
            self.assertEqual(bool(ANSI.search(out)), coloured, out[:300])

    def test_warnings_filter_shows_the_wallpaper_failure_with_its_reason(self):
        path = os.path.join(self.dir.name, "wallpaper.toml")
        with open(path, "w") as f:
            f.write(f"[background]\nmode = \"image\"\npath = \"{self.dir.name}/missing.png\"\n")
        _, _, quiet, _ = self.run_greeter(dict(self.env, GLIMGATE_CONFIG=path))
        self.assertEqual(quiet, "")
        _, alive, out, err = self.run_greeter(dict(self.env, GLIMGATE_CONFIG=path, GLIMGATE_LOG="warn", NO_COLOR="1"))
        self.assertTrue(alive, err)
        self.assertRegex(out, r"\[glimgate\] \[warning\] failed to load wallpaper err=\".*missing\.png.*\"")

    def test_bad_environment_never_stops_the_greeter(self):
        cases = {
            "no HOME or XDG_CONFIG_HOME": {"HOME": None, "XDG_CONFIG_HOME": None, "GLIMGATE_CONFIG": None},
            "empty GLIMGATE_CONFIG": {"GLIMGATE_CONFIG": ""},
            "GLIMGATE_CONFIG is a directory": {"GLIMGATE_CONFIG": self.dir.name},
            "no GREETD_SOCK": {"GREETD_SOCK": None},
            "unusable log filter": {"GLIMGATE_LOG": "nonsense,=,x=y"},
        }
        for name, changes in cases.items():
            with self.subTest(name):
                env = dict(self.env)
                for key, value in changes.items():
                    if value is None:
                        env.pop(key, None)
                    else:
                        env[key] = value
                mapped_after, alive, out, _ = self.run_greeter(env, settle=0.5)
                self.assertIsNotNone(mapped_after)
                self.assertTrue(alive)
                if name == "unusable log filter":
                    self.assertEqual(out, "")

    def test_the_cairo_renderer_never_loads_a_gl_driver(self):
        greeter = self.greeter_with_window(self.env)
        maps = open(f"/proc/{greeter.process.pid}/maps").read()
        alive, _, err = greeter.stop()
        self.assertTrue(alive, err)
        self.assertNotRegex(maps, r"/lib(EGL|GLX|GL)[^/]*\.so", "GL libraries mapped")

    def test_a_second_greeter_on_the_same_bus_shows_its_window(self):
        if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
            self.skipTest("no session bus to share")
        first = self.greeter_with_window(self.env)
        self.addCleanup(first.stop)
        second = self.greeter_with_window(self.env)
        alive, _, err = second.stop()
        self.assertTrue(alive, f"the second greeter ended with status {second.process.returncode}: {err}")
        self.assertIsNone(first.process.poll(), "the first greeter ended")

    def test_a_failed_login_stays_readable_on_a_card_that_stays(self):
        socket_path = start_demo_greetd(self, self.dir.name)
        sessions = os.path.join(self.dir.name, "sessions")
        os.mkdir(sessions)
        with open(os.path.join(sessions, "demo.desktop"), "w") as f:
            f.write("[Desktop Entry]\nName=Demo\nExec=true\nType=Application\n")
        config = os.path.join(self.dir.name, "fixed.toml")
        with open(config, "w") as f:
            f.write(f'[sessions]\nwayland_dirs = ["{sessions}"]\nxsessions_dirs = []\n\n[user]\nname = "demo"\n')
        env = dict(self.env, GREETD_SOCK=socket_path, GLIMGATE_CONFIG=config, GLIMGATE_LOG="glimgate=debug",
                   NO_COLOR="1")
        greeter = self.greeter_with_window(env)
        try:
            # Without a window manager the window keeps GTK's default size at the top-left corner,
            # all of it covered by the card; keys go to the window under the pointer.
            self.assertTrue(greeter.wait_for_output("first frame painted"))
            self.assertTrue(greeter.wait_for_output("handled Outcome: Busy -> Prompting"))
            subprocess.run(["xdotool", "mousemove", "100", "100"], check=True)
            before = screenshot(os.path.join(self.dir.name, "before.png"))
            subprocess.run(["xdotool", "type", "--delay", "30", "wrong"], check=True)
            subprocess.run(["xdotool", "key", "Return"], check=True)
            self.assertTrue(greeter.wait_for_output("handled Error"))
            # The first frame that shows the error, painted as the shake begins.
            during = os.path.join(self.dir.name, "during.png")
            deadline = time.monotonic() + 20
            while pixels_like(screenshot(during), ERROR_RED) <= 40 and time.monotonic() < deadline:
                pass
            shots = {"during the shake": during}
            failed_at = time.monotonic()
            for name, after in (("600 ms after", 0.6), ("1 s after", 1.0)):
                time.sleep(max(0.0, failed_at + after - time.monotonic()))
                shots[name] = screenshot(os.path.join(self.dir.name, name.replace(" ", "_") + ".png"))
            lit_before = lit_share(before)
            self.assertGreater(lit_before, 0.5, "the card is not on the screen")
            for name, shot in shots.items():
                self.assertGreater(lit_share(shot), lit_before - 0.15, f"the card is gone {name}")
                self.assertGreater(pixels_like(shot, ERROR_RED), 40, f"no error text {name}")
        finally:
            alive, _, err = greeter.stop()
        self.assertTrue(alive, err)


if __name__ == "__main__":
    unittest.main(verbosity=2)
