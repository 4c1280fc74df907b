"""What the screen tests share: the screen's size, the greeter stretched over it, and the demo daemon."""

import os
import pwd
import subprocess
import sys
import tempfile
import time

DISPLAY_FAILURE = "failed to initialise GTK"
# How long a wait for something the greeter must do lasts: a greeter under a sanitizer on a machine
# loaded several times over still gets there well before, so only a fault waits this long.
STATE_LIMIT = 90.0
DEMO_GREETD = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "demo", "greetd_demo.py")


def screen_size(attempts=5):
    """The X screen's size. Under load the virtual display refuses a connection now and then, as it
    does the greeter's (DISPLAY_FAILURE): it is tried again, and the last failure is reported."""
    for attempt in range(attempts):
        run = subprocess.run(["xdotool", "getdisplaygeometry"], capture_output=True, text=True, check=False)
        if run.returncode == 0:
            width, height = run.stdout.split()
            return int(width), int(height)
        if attempt + 1 < attempts:
            time.sleep(0.5 * (attempt + 1))
    raise AssertionError(f"xdotool could not read the screen's size: status {run.returncode}, "
                         f"stderr {run.stderr.strip()!r}")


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

    def wait_for_window(self, timeout=STATE_LIMIT):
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

    def screen_until(self, predicate, timeout=STATE_LIMIT):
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




def keys_to_window(pid, *xdotool_command):
    """Runs an xdotool command (type, key) on the window of process `pid`. There is no window manager
    on the test display, so the window is focused directly, with the pointer over it."""
    window = subprocess.run(["xdotool", "search", "--pid", str(pid), "--name", "^glimgate$"],
                            capture_output=True, text=True).stdout.split()[0]
    subprocess.run(["xdotool", "windowfocus", "--sync", window], capture_output=True)
    subprocess.run(["xdotool", "mousemove", "--window", window, "100", "100"], capture_output=True)
    subprocess.run(["xdotool", *xdotool_command], check=True)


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


def start_headless_sway(test, directory, output_config, outputs=1):
    """A headless sway with `outputs` outputs (as "nobody" when this runs as root) ended with the test;
    its Wayland socket. Skips the test when sway does not come up."""
    os.chmod(directory, 0o755)
    runtime = os.path.join(directory, "sway-runtime")
    os.mkdir(runtime, 0o700)
    if os.getuid() == 0:
        nobody = pwd.getpwnam("nobody")
        os.chown(runtime, nobody.pw_uid, nobody.pw_gid)
    return _start_sway(test, os.path.join(directory, "sway.conf"), output_config, runtime, "wayland-1",
                       {"WLR_BACKENDS": "headless", "WLR_HEADLESS_OUTPUTS": str(outputs)})


def start_nested_sway(test, outer_socket, outputs):
    """A sway whose `outputs` outputs (WL-1, WL-2, ...) are windows of the sway at `outer_socket`: closing
    such a window there unplugs that output, which sway 1.7's headless outputs cannot do. Its Wayland socket."""
    runtime = os.path.dirname(outer_socket)
    return _start_sway(test, os.path.join(os.path.dirname(runtime), "nested-sway.conf"), "", runtime, "wayland-2",
                       {"WLR_BACKENDS": "wayland", "WLR_WL_OUTPUTS": str(outputs),
                        "WAYLAND_DISPLAY": os.path.basename(outer_socket)})


def _start_sway(test, config, config_text, runtime, socket_name, backend_env):
    with open(config, "w") as f:
        f.write(config_text)
    os.chmod(config, 0o644)
    command = ["sway", "-c", config]
    if os.getuid() == 0:
        nobody = pwd.getpwnam("nobody")
        command = ["setpriv", f"--reuid={nobody.pw_uid}", f"--regid={nobody.pw_gid}", "--clear-groups"] + command
    sway = subprocess.Popen(command, env={"PATH": "/usr/bin:/bin", "XDG_RUNTIME_DIR": runtime,
                                          "WLR_RENDERER": "pixman", "WLR_LIBINPUT_NO_DEVICES": "1", **backend_env},
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    test.addCleanup(sway.wait, 10)
    test.addCleanup(sway.terminate)
    socket = os.path.join(runtime, socket_name)
    deadline = time.monotonic() + 20
    while not os.path.exists(socket):
        if sway.poll() is not None or time.monotonic() > deadline:
            test.skipTest("sway did not come up")
        time.sleep(0.05)
    return socket


def sway_ipc_socket(wayland_socket, known=()):
    """The IPC socket of the sway serving `wayland_socket` (one not in `known`), for swaymsg."""
    runtime = os.path.dirname(wayland_socket)
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        found = [name for name in os.listdir(runtime) if name.startswith("sway-ipc.")
                 and os.path.join(runtime, name) not in known]
        if found:
            return os.path.join(runtime, found[0])
        time.sleep(0.05)
    raise AssertionError("sway has no IPC socket")


class WaylandProcess:
    """glimgate on a Wayland compositor, returned once it has painted its first frame."""

    def __init__(self, greeter, env, timeout=STATE_LIMIT):
        self.err = tempfile.TemporaryFile()
        self.out = tempfile.TemporaryFile()
        self.process = subprocess.Popen([greeter], env=dict(env, GLIMGATE_LOG="glimgate=debug", NO_COLOR="1"),
                                        stdout=self.out, stderr=self.err)
        try:
            self.wait_for_log("first frame painted", timeout)
        except AssertionError:
            self.stop()
            raise

    def log(self):
        self.out.seek(0)
        return self.out.read().decode(errors="replace")

    def wait_for_log(self, text, timeout=STATE_LIMIT):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            self.assert_alive()
            if text in self.log():
                return
            time.sleep(0.05)
        # What it did log tells where it stopped.
        raise AssertionError(f"glimgate never logged {text!r} in {timeout:.0f} s; its log ends:\n"
                             f"{self.log()[-3000:]}")

    def assert_alive(self):
        if self.process.poll() is not None:
            self.err.seek(0)
            raise AssertionError(f"glimgate ended with status {self.process.returncode}: "
                                 f"{self.err.read().decode(errors='replace')}")

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=10)
        self.err.close()
        self.out.close()
