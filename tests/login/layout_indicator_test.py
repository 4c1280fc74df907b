#!/usr/bin/env python3
"""The keyboard layouts read from a real X server: with the one layout Xvfb has, the greeter names it
in its log, shows nothing on the card, and keeps running as keys are typed. (Xvfb keeps its first
keymap whatever is loaded into it, so showing two layouts is tested in card-extras, with the layouts
handed in.)"""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from screen_support import STATE_LIMIT, start_demo_greetd

GREETER = sys.argv.pop(1)
SKIP = 77


class LayoutIndicatorTest(unittest.TestCase):
    def setUp(self):
        if not all(shutil.which(tool) for tool in ("Xvfb", "xdotool")):
            self.skipTest("Xvfb or xdotool is not installed")
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        read, write = os.pipe()
        server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                                  pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        self.addCleanup(lambda: (server.terminate(), server.wait(10)))
        with os.fdopen(read) as f:
            number = f.readline().strip()
        self.assertTrue(number, "Xvfb named no display")
        self.display = ":" + number
        config = os.path.join(self.dir.name, "glimgate.toml")
        with open(config, "w") as f:
            f.write('[user]\nname = "demo"\n\n[background]\nmode = "color"\nken_burns = false\n\n'
                    '[keyboard]\nshow_layout = true\n')
        self.env = {k: v for k, v in os.environ.items() if not k.startswith(("GLIMGATE_", "WAYLAND_", "NO_COLOR"))}
        self.env.update({"DISPLAY": self.display, "XDG_RUNTIME_DIR": self.dir.name, "GLIMGATE_CONFIG": config,
                         "GSK_RENDERER": "cairo", "GTK_A11Y": "none", "HOME": self.dir.name,
                         "XDG_CONFIG_HOME": self.dir.name, "GLIMGATE_LOG": "glimgate=debug", "NO_COLOR": "1"})

    def start_greeter(self):
        self.out = tempfile.TemporaryFile()
        self.addCleanup(self.out.close)
        socket_path = start_demo_greetd(self, self.dir.name)
        greeter = subprocess.Popen([GREETER], env=dict(self.env, GREETD_SOCK=socket_path), stdout=self.out,
                                   stderr=subprocess.STDOUT)
        self.addCleanup(lambda: greeter.poll() is None and (greeter.terminate(), greeter.wait(10)))
        self.greeter = greeter
        self.wait_for("first frame painted")

    def log(self):
        self.out.seek(0)
        return self.out.read().decode(errors="replace")

    def wait_for(self, text):
        deadline = time.monotonic() + STATE_LIMIT
        while text not in self.log():
            self.assertIsNone(self.greeter.poll(), f"glimgate ended:\n{self.log()}")
            self.assertLess(time.monotonic(), deadline, f"never logged {text!r}:\n{self.log()}")
            time.sleep(0.05)

    def keys(self, *keys):
        window = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(self.greeter.pid),
                                 "--name", "^glimgate$"], capture_output=True, text=True, env=self.env,
                                timeout=STATE_LIMIT).stdout.split()
        self.assertTrue(window, "no window")
        subprocess.run(["xdotool", "windowfocus", "--sync", window[0], "key", "--delay", "50", *keys], check=True,
                       env=self.env)

    def test_one_layout_is_not_named(self):
        self.start_greeter()
        self.wait_for("keyboard layouts: English (US)")
        self.keys("a")
        time.sleep(0.5)
        self.assertNotIn("keyboard layout shown", self.log())


if __name__ == "__main__":
    unittest.main(verbosity=2)
