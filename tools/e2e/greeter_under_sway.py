"""glimgate as administrators deploy it under greetd: greetd starts a headless sway compositor
as the greeter account, sway runs glimgate with a debug log, and a test types into it with wtype
and photographs it with grim.

- SwayGreeter.prepare(): writes the greeter command, sway's configuration and glimgate's, and
  gives the command for GreetdRun.
- SwayGreeter: follows glimgate's debug log and acts as the person at the keyboard.
"""

import os
import subprocess
import time

import greetd_harness as harness

GREETER = harness.GREETER_USER
STEP_LIMIT = 30

GREETER_SCRIPT = """#!/bin/sh
# greetd's greeter command: a headless sway whose only client is glimgate.
export XDG_RUNTIME_DIR={runtime} WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1
exec sway --config {sway_config} > {sway_log} 2>&1
"""

SWAY_CONFIG = """output HEADLESS-1 resolution 1920x1080
exec sh -c 'GLIMGATE_CONFIG={config} GLIMGATE_LOG=glimgate=debug NO_COLOR=1 {glimgate} >> {log} 2>&1; echo $? > {status}; swaymsg exit'
"""


class Failure(Exception):
    pass


class SwayGreeter:
    """Watches glimgate's debug log and types into its window as the greeter account."""

    def __init__(self, workspace, glimgate, config_text):
        self.runtime = workspace.directory("runtime", owner=GREETER, mode=0o700)
        self.logs = workspace.directory("logs", owner=GREETER, mode=0o755)
        self.log = os.path.join(self.logs, "glimgate.log")
        self.status = os.path.join(self.logs, "status")
        self.sway_log = os.path.join(self.logs, "sway.log")
        config = workspace.file("glimgate.toml", config_text)
        sway_config = workspace.file("sway.conf", SWAY_CONFIG.format(config=config, glimgate=glimgate, log=self.log,
                                                                     status=self.status))
        self.command = workspace.file("greeter.sh", GREETER_SCRIPT.format(
            runtime=self.runtime, sway_config=sway_config, sway_log=self.sway_log), mode=0o755)

    def text(self):
        try:
            return open(self.log, encoding="utf-8", errors="replace").read()
        except OSError:
            return ""

    def count(self, needle):
        return self.text().count(needle)

    def wait_for(self, needle, count=1, limit=STEP_LIMIT):
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline:
            if self.count(needle) >= count:
                return
            time.sleep(0.1)
        raise Failure(f"glimgate did not log {needle!r} (x{count}) within {limit}s")

    def exited(self):
        return os.path.exists(self.status)

    def as_greeter(self, *command):
        wayland = next((n for n in sorted(os.listdir(self.runtime)) if n.startswith("wayland-") and not n.endswith(".lock")),
                       None)
        if wayland is None:
            raise Failure("sway opened no Wayland socket")
        env = ["env", f"XDG_RUNTIME_DIR={self.runtime}", f"WAYLAND_DISPLAY={wayland}"]
        subprocess.run(["runuser", "-u", GREETER, "--", *env, *command], check=True, timeout=20,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def type_line(self, text):
        # The pause lets the client bind the new virtual keyboard before keys arrive.
        self.as_greeter("wtype", "-s", "400", text, "-k", "Return")

    def press(self, key):
        self.as_greeter("wtype", "-s", "400", "-k", key)

    def screenshot(self, name):
        path = os.path.join(self.runtime, name)
        try:
            self.as_greeter("grim", path)
        except (subprocess.CalledProcessError, Failure):
            return None
        return path if os.path.exists(path) else None

    @staticmethod
    def read_picture(path):
        """The words tesseract reads on the card in a screenshot, lower-cased: the middle third of the
        screen, three times the size, in black on white."""
        if path is None:
            return ""
        width, height = 1920, 1080
        grey = path + ".grey.png"
        subprocess.run(["convert", path, "-crop", f"{width // 3}x{height}+{width // 3}+0", "-colorspace", "Gray",
                        "-resize", "300%", "-threshold", "45%", "-negate", grey], check=True)
        read = subprocess.run(["tesseract", grey, "-", "--psm", "11"], capture_output=True, text=True, check=True)
        return " ".join(read.stdout.lower().split())

    def requests(self):
        """What glimgate asked greetd, in order, as greetd's request names."""
        marker = "login screen asks greetd: "
        return [line.split(marker, 1)[1].strip() for line in self.text().splitlines() if marker in line]

    def report(self, greetd):
        """What a failure needs to be understood: glimgate's log, greetd's, sway's tail."""
        text = "--- glimgate log ---\n" + self.text() + "--- greetd ---\n" + greetd.log()
        if os.path.exists(self.sway_log):
            text += "--- sway (tail) ---\n" + "".join(open(self.sway_log, errors="replace").readlines()[-20:])
        return text
