"""What the screen tests share: the screen's size, the greeter stretched over it, and the demo daemon."""

import os
import pwd
import subprocess
import sys
import tempfile
import time

DISPLAY_FAILURE = "failed to initialise GTK"
DEMO_GREETD = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "demo", "greetd_demo.py")


def screen_size():
    width, height = subprocess.run(["xdotool", "getdisplaygeometry"], capture_output=True, text=True,
                                   check=True).stdout.split()
    return int(width), int(height)


class FullScreenGreeter:
    """glimgate on the whole screen (there is no window manager to make it full-screen)."""

    def __init__(self, greeter, env, directory):
        self.directory = directory
        for _ in range(3):
            self.err = tempfile.TemporaryFile()
            self.process = subprocess.Popen([greeter], env=env, stdout=subprocess.DEVNULL, stderr=self.err)
            window = self.wait_for_window()
            if window:
                width, height = screen_size()
                subprocess.run(["xdotool", "windowmove", window, "0", "0", "windowsize", window,
                                str(width), str(height)], check=True)
                return
            if DISPLAY_FAILURE not in self.stderr():
                break  # not the display refusing a connection under load: report it
        raise AssertionError(f"no glimgate window; status {self.process.poll()}, stderr: {self.stderr()}")

    def wait_for_window(self, timeout=30):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline and self.process.poll() is None:
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.process.pid), "--name",
                                    "^glimgate$"], capture_output=True, text=True).stdout.split()
            if found:
                return found[0]
            time.sleep(0.05)
        return None

    def stderr(self):
        self.err.seek(0)
        return self.err.read().decode(errors="replace")

    def screen_until(self, predicate, timeout=30):
        """The first screenshot for which predicate(shot) holds, or the last one taken."""
        shot = os.path.join(self.directory, "screen.png")
        deadline = time.monotonic() + timeout
        while True:
            self.assert_alive()
            subprocess.run(["import", "-window", "root", shot], check=True)
            if predicate(shot) or time.monotonic() > deadline:
                return shot
            time.sleep(0.1)

    def assert_alive(self):
        if self.process.poll() is not None:
            raise AssertionError(f"glimgate ended with status {self.process.returncode}: {self.stderr()}")

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=10)
        self.err.close()




def start_demo_greetd(test, directory):
    """The demo daemon on a socket in `directory` (user demo, password demo), ended with the test."""
    socket_path = os.path.join(directory, "greetd.sock")
    daemon = subprocess.Popen([sys.executable, DEMO_GREETD, socket_path, "--user", "demo", "--password", "demo"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    test.addCleanup(daemon.wait)
    test.addCleanup(daemon.terminate)
    deadline = time.monotonic() + 30
    while not os.path.exists(socket_path) and time.monotonic() < deadline:
        time.sleep(0.05)
    return socket_path


def start_headless_sway(test, directory, output_config):
    """A headless sway (as "nobody" when this runs as root) ended with the test; its Wayland socket.
    Skips the test when sway does not come up."""
    os.chmod(directory, 0o755)
    runtime = os.path.join(directory, "sway-runtime")
    os.mkdir(runtime, 0o700)
    config = os.path.join(directory, "sway.conf")
    with open(config, "w") as f:
        f.write(output_config)
    os.chmod(config, 0o644)
    command = ["sway", "-c", config]
    if os.getuid() == 0:
        nobody = pwd.getpwnam("nobody")
        os.chown(runtime, nobody.pw_uid, nobody.pw_gid)
        command = ["setpriv", f"--reuid={nobody.pw_uid}", f"--regid={nobody.pw_gid}", "--clear-groups"] + command
    sway = subprocess.Popen(command, env={"PATH": "/usr/bin:/bin", "XDG_RUNTIME_DIR": runtime,
                                          "WLR_BACKENDS": "headless", "WLR_RENDERER": "pixman",
                                          "WLR_HEADLESS_OUTPUTS": "1", "WLR_LIBINPUT_NO_DEVICES": "1"},
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    test.addCleanup(sway.wait, 10)
    test.addCleanup(sway.terminate)
    socket = os.path.join(runtime, "wayland-1")
    deadline = time.monotonic() + 20
    while not os.path.exists(socket):
        if sway.poll() is not None or time.monotonic() > deadline:
            test.skipTest("sway did not come up")
        time.sleep(0.05)
    return socket
