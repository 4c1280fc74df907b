#!/usr/bin/env python3
"""greetd's account has no session bus. With a screen reader installed the greeter brings a bus of
its own, so the reader can read the screen, and nothing started on that bus outlives the greeter."""

import os
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from screen_support import STATE_LIMIT, start_demo_greetd

GREETER = sys.argv.pop(1)
SKIP = 77
# A stand-in for Orca: it writes down the bus it was given and waits to be ended.
STAND_IN_READER = """#!/bin/sh
printf '%s' "$DBUS_SESSION_BUS_ADDRESS" > "$READER_SAW.part" && mv "$READER_SAW.part" "$READER_SAW"
exec sleep 600
"""
# Finds the greeter among the applications on the accessibility bus of the session bus in the environment.
PROBE = """
import sys, gi
gi.require_version('Atspi', '2.0')
from gi.repository import Atspi
desktop = Atspi.get_desktop(0)
for i in range(desktop.get_child_count()):
    application = desktop.get_child_at_index(i)
    if application is not None and application.get_process_id() == int(sys.argv[1]):
        print(application.get_child_count())
        sys.exit(0)
sys.exit(1)
"""


def processes_on_bus(address):
    """Pids of the processes whose session bus is `address`."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as f:
                variables = f.read().split(b"\0")
        except OSError:
            continue
        if b"DBUS_SESSION_BUS_ADDRESS=" + address.encode() in variables:
            found.append(int(entry))
    return found


def wait_until(predicate, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(0.1)
    return predicate()


class PrivateBusTest(unittest.TestCase):
    def setUp(self):
        if subprocess.run(["sh", "-c", "command -v dbus-daemon"], capture_output=True).returncode != 0:
            self.skipTest("dbus-daemon is not installed")
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        bin_dir = os.path.join(self.dir.name, "bin")
        os.mkdir(bin_dir)
        reader = os.path.join(bin_dir, "orca")
        with open(reader, "w") as f:
            f.write(STAND_IN_READER)
        os.chmod(reader, 0o755)
        self.saw = os.path.join(self.dir.name, "reader-saw")
        config = os.path.join(self.dir.name, "glimgate.toml")
        with open(config, "w") as f:
            f.write('[user]\nname = "demo"\n\n[background]\nmode = "color"\nken_burns = false\n\n'
                    '[accessibility]\nscreen_reader = true\n')
        runtime = os.path.join(self.dir.name, "runtime")
        os.mkdir(runtime, 0o700)
        # As greetd starts it: no session bus, no per-user bus socket.
        self.env = {k: v for k, v in os.environ.items()
                    if not k.startswith(("GLIMGATE_", "DBUS_", "GTK_A11Y", "NO_AT_BRIDGE", "WAYLAND_"))}
        self.env.update({"XDG_RUNTIME_DIR": runtime, "GLIMGATE_CONFIG": config, "GSK_RENDERER": "cairo",
                         "HOME": self.dir.name, "XDG_CONFIG_HOME": self.dir.name, "READER_SAW": self.saw,
                         "PATH": bin_dir + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin")})

    def test_the_screen_reader_reads_the_greeter_on_its_own_bus_and_the_bus_ends_with_it(self):
        socket_path = start_demo_greetd(self, self.dir.name)
        greeter = subprocess.Popen([GREETER], env=dict(self.env, GREETD_SOCK=socket_path),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: greeter.poll() is None and (greeter.kill(), greeter.wait()))
        self.assertTrue(wait_until(lambda: os.path.exists(self.saw) or greeter.poll() is not None, STATE_LIMIT))
        self.assertIsNone(greeter.poll(), "the greeter ended")
        with open(self.saw) as f:
            address = f.read()
        self.assertTrue(address and address != "disabled:", f"the screen reader was given no bus: {address!r}")

        probe_env = dict(self.env, DBUS_SESSION_BUS_ADDRESS=address)
        read = lambda: subprocess.run(["/usr/bin/python3", "-c", PROBE, str(greeter.pid)], env=probe_env,
                                      capture_output=True, timeout=60).returncode == 0
        self.assertTrue(wait_until(read, STATE_LIMIT), "the greeter is not on the screen reader's accessibility bus")
        self.assertTrue(processes_on_bus(address))

        greeter.terminate()
        greeter.wait(timeout=STATE_LIMIT)
        left = lambda: not processes_on_bus(address)
        self.assertTrue(wait_until(left, 30), f"left running on the greeter's bus: {processes_on_bus(address)}")


if __name__ == "__main__":
    try:
        import gi
        gi.require_version("Atspi", "2.0")
    except (ImportError, ValueError):
        if os.path.exists("/usr/bin/python3") and os.path.realpath(sys.executable) != "/usr/bin/python3":
            os.execv("/usr/bin/python3", ["/usr/bin/python3", __file__, GREETER, *sys.argv[1:]])
        print("no at-spi bindings (python3-gi, gir1.2-atspi-2.0)", file=sys.stderr)
        sys.exit(SKIP)
    unittest.main(verbosity=2)
