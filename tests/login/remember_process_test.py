#!/usr/bin/env python3
"""Remembered choices across runs of the greeter: each run logs in through the demo greetd, and the
session the next run starts shows what the one before remembered (or rightly ignored)."""

import os
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from screen_support import DEMO_GREETD, DISPLAY_FAILURE

GREETER = sys.argv.pop(1)
NOBODY = 65534


class RememberTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        root = self.dir.name
        sessions = os.path.join(root, "sessions")
        os.mkdir(sessions)
        for name in ("alpha", "beta"):
            with open(os.path.join(sessions, name + ".desktop"), "w") as f:
                f.write(f"[Desktop Entry]\nName={name.title()}\nExec={name}-session\nType=Application\n")
        self.sessions = sessions
        self.state = os.path.join(root, "state")
        os.mkdir(self.state, 0o700)
        self.choices = os.path.join(self.state, "choices")
        self.greetd_log = os.path.join(root, "greetd.log")
        self.socket = os.path.join(root, "greetd.sock")
        with open(self.greetd_log, "w") as log:
            daemon = subprocess.Popen([sys.executable, DEMO_GREETD, self.socket, "--user", "demo", "--password", "demo"],
                                      stdout=log, stderr=subprocess.STDOUT)
        self.addCleanup(daemon.wait)
        self.addCleanup(daemon.terminate)
        deadline = time.monotonic() + 30
        while not os.path.exists(self.socket) and time.monotonic() < deadline:
            time.sleep(0.05)
        self.env = {k: v for k, v in os.environ.items() if not k.startswith(("GLIMGATE_", "NO_COLOR", "WAYLAND_"))}
        self.env.update({"XDG_RUNTIME_DIR": root, "HOME": root, "XDG_CONFIG_HOME": root, "XDG_CACHE_HOME": root,
                         "GREETD_SOCK": self.socket, "GSK_RENDERER": "cairo", "GTK_A11Y": "none",
                         "GLIMGATE_LOG": "glimgate=debug", "NO_COLOR": "1"})

    def started_sessions(self):
        with open(self.greetd_log) as f:
            return [line for line in f if "starting session" in line]

    def log_in(self, default_session):
        """One run of the greeter, with `default_session` configured, up to greetd starting a session;
        the command of the session it started."""
        config = os.path.join(self.dir.name, "glimgate.toml")
        with open(config, "w") as f:
            f.write(f'[sessions]\nwayland_dirs = ["{self.sessions}"]\nxsessions_dirs = []\ndefault = "{default_session}"\n'
                    f'\n[user]\nname = "demo"\n\n[background]\nmode = "color"\n\n'
                    f'[remember]\nenabled = true\ndirectory = "{self.state}"\n')
        before = len(self.started_sessions())
        for _ in range(3):
            with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
                greeter = subprocess.Popen([GREETER], env=dict(self.env, GLIMGATE_CONFIG=config), stdout=out,
                                           stderr=err)
                try:
                    if self.wait_for(greeter, out, "handled Outcome: Busy -> Prompting"):
                        subprocess.run(["xdotool", "mousemove", "100", "100"], check=True)
                        subprocess.run(["xdotool", "type", "--delay", "30", "demo"], check=True)
                        subprocess.run(["xdotool", "key", "Return"], check=True)
                        self.assertEqual(greeter.wait(timeout=60), 0, self.text_of(err))
                        started = self.started_sessions()[before:]
                        self.assertEqual(len(started), 1, started)
                        return started[0]
                finally:
                    if greeter.poll() is None:
                        greeter.terminate()
                        greeter.wait(timeout=10)
                if DISPLAY_FAILURE not in self.text_of(err):
                    self.fail(f"glimgate never asked for the password: {self.text_of(err)} {self.text_of(out)}")
        self.fail("the X server refused the greeter's connection three times")

    @staticmethod
    def text_of(file):
        file.seek(0)
        return file.read().decode(errors="replace")

    def wait_for(self, greeter, out, needle, timeout=60):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline and greeter.poll() is None:
            if needle in self.text_of(out):
                return True
            time.sleep(0.05)
        return False

    def remembered(self):
        with open(self.choices) as f:
            return f.read()

    def test_the_next_run_starts_the_session_the_last_one_started(self):
        self.assertIn("'beta-session'", self.log_in("beta"))
        self.assertEqual(self.remembered(), "glimgate remembered choices 1\nuser\tdemo\nsession\tdemo\tbeta\n")
        self.assertEqual(os.stat(self.choices).st_mode & 0o777, 0o600)
        self.assertIn("'beta-session'", self.log_in("alpha"), "the remembered session was not preselected")

    def test_a_damaged_or_foreign_file_is_ignored_and_replaced(self):
        plants = {"damaged": ("glimgate remembered choices 1\nsession\tdemo\n", None),
                  "foreign": ("glimgate remembered choices 1\nuser\tdemo\nsession\tdemo\tbeta\n", NOBODY)}
        for name, (text, owner) in plants.items():
            with self.subTest(name):
                if owner is not None and os.getuid() != 0:
                    continue  # giving a file away needs root
                with open(self.choices, "w") as f:
                    f.write(text)
                if owner is not None:
                    os.chown(self.choices, owner, owner)
                self.assertIn("'alpha-session'", self.log_in("alpha"))
                self.assertEqual(self.remembered(), "glimgate remembered choices 1\nuser\tdemo\nsession\tdemo\talpha\n")
                self.assertEqual(os.stat(self.choices).st_uid, os.getuid())


if __name__ == "__main__":
    unittest.main(verbosity=2)
