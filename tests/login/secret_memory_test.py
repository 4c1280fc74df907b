#!/usr/bin/env python3
"""Where a typed password goes: after a wrong and a right password typed into the greeter, no copy
of either is left anywhere in the greeter's memory (read through /proc, as any process of the same
account or root could)."""

import os
import re
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from conversation_greetd import ConversationGreetd  # noqa: E402
from screen_support import DISPLAY_FAILURE, STATE_LIMIT, keys_to_window  # noqa: E402

GREETER = sys.argv.pop(1)
# Found in memory as long as the greeter runs: it shows that the scan reads what it should.
SESSION_MARKER = "marker-session-Qv4Xw"
PROMPTING = "handled Outcome: Busy -> Prompting"
FAILED = "handled Error: Busy -> Idle"

# Long ones live on the heap in any string; short ones (15 bytes or fewer) inside a std::string
# object itself, where moving it copies the bytes.
PASSWORDS = {
    "long": ("Wrong-passphrase-Hq7-31415", "Right-passphrase-Zk9-27182"),
    "short": ("wQ7kzPv", "rT5mvLx"),
}


def readable_regions(pid):
    with open(f"/proc/{pid}/maps") as maps:
        for line in maps:
            fields = line.split()
            start, end = (int(x, 16) for x in fields[0].split("-"))
            name = fields[5] if len(fields) > 5 else ""
            if fields[1].startswith("r") and name not in ("[vvar]", "[vsyscall]"):
                yield start, end, name


def occurrences(pid, needles):
    """{needle: [region names where found]} over all the process's readable memory."""
    found = {needle: [] for needle in needles}
    with open(f"/proc/{pid}/mem", "rb", buffering=0) as memory:
        for start, end, name in readable_regions(pid):
            try:
                memory.seek(start)
                data = memory.read(end - start)
            except (OSError, ValueError, OverflowError):
                continue
            for needle in needles:
                count = data.count(needle.encode())
                found[needle] += [name or "anonymous"] * count
    return found


class SecretMemoryTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        root = self.dir.name
        sessions = os.path.join(root, "sessions")
        os.mkdir(sessions)
        with open(os.path.join(sessions, "marker.desktop"), "w") as f:
            f.write(f"[Desktop Entry]\nName=Marker\nExec={SESSION_MARKER}\nType=Application\n")
        self.config = os.path.join(root, "glimgate.toml")
        with open(self.config, "w") as f:
            f.write(f'[sessions]\nwayland_dirs = ["{sessions}"]\nxsessions_dirs = []\n\n[user]\nname = "demo"\n\n'
                    '[background]\nmode = "color"\nken_burns = false\n')
        self.env = {k: v for k, v in os.environ.items() if not k.startswith(("GLIMGATE_", "NO_COLOR", "WAYLAND_"))}
        self.env.update({"XDG_RUNTIME_DIR": root, "HOME": root, "XDG_CONFIG_HOME": root, "XDG_CACHE_HOME": root,
                         "GLIMGATE_CONFIG": self.config, "GSK_RENDERER": "cairo", "GTK_A11Y": "none",
                         "GLIMGATE_LOG": "glimgate=debug", "NO_COLOR": "1"})

    def start(self, greetd_socket):
        for _ in range(3):
            out = tempfile.TemporaryFile()
            err = tempfile.TemporaryFile()
            greeter = subprocess.Popen([GREETER], env=dict(self.env, GREETD_SOCK=greetd_socket), stdout=out,
                                       stderr=err)
            self.addCleanup(out.close)
            self.addCleanup(err.close)
            if self.wait_for_log(greeter, out, PROMPTING, 1):
                return greeter, out
            greeter.terminate()
            greeter.wait(timeout=10)
            if DISPLAY_FAILURE not in self.text_of(err):
                self.fail(f"glimgate never asked for the password: {self.text_of(err)} {self.text_of(out)[-2000:]}")
        self.fail("the X server refused the greeter's connection three times")

    @staticmethod
    def text_of(file):
        file.seek(0)
        return file.read().decode(errors="replace")

    def wait_for_log(self, greeter, out, needle, count, timeout=STATE_LIMIT):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline and greeter.poll() is None:
            if self.text_of(out).count(needle) >= count:
                return True
            time.sleep(0.05)
        return False

    def test_no_typed_password_is_left_in_memory(self):
        for case, (wrong, right) in PASSWORDS.items():
            with self.subTest(case):
                socket_path = os.path.join(self.dir.name, f"greetd-{case}.sock")
                greetd = ConversationGreetd(socket_path, "demo", right)
                self.addCleanup(greetd.close)
                greeter, out = self.start(socket_path)
                try:
                    self.log_in_wrong_then_right(greeter, out, greetd, wrong, right)
                    # Each password whole, and all but its first character (what clearing GTK's buffer left).
                    needles = [wrong, wrong[1:], right, right[1:], SESSION_MARKER]
                    found = occurrences(greeter.pid, needles)
                    self.assertTrue(found[SESSION_MARKER], "the scan found nothing it should have")
                    for needle in needles[:-1]:
                        self.assertEqual(found[needle], [], f"{needle!r} is still in the greeter's memory")
                finally:
                    greeter.terminate()
                    greeter.wait(timeout=10)

    def log_in_wrong_then_right(self, greeter, out, greetd, wrong, right):
        keys_to_window(greeter.pid, "type", "--delay", "30", wrong)
        keys_to_window(greeter.pid, "key", "Return")
        self.assertTrue(self.wait_for_log(greeter, out, FAILED, 1),
                        f"the wrong password was not refused: {self.text_of(out)[-2000:]}")
        self.assertEqual(greetd.answers, 1)
        # Typing begins the next attempt; the keys wait for greetd's question.
        keys_to_window(greeter.pid, "type", "--delay", "30", right)
        keys_to_window(greeter.pid, "key", "Return")
        self.assertTrue(greetd.wait_for(lambda g: g.start_requested.is_set(), STATE_LIMIT),
                        f"the right password did not log in: {self.text_of(out)[-2000:]}")
        self.assertIsNone(greeter.poll())


if __name__ == "__main__":
    unittest.main(verbosity=2)
