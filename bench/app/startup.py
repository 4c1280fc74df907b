#!/usr/bin/env python3
"""Start-up, memory (3 s after the first frame) and idle-CPU (10 s from 12 s after the
first frame) figures of glimgate against a bare GTK 4 window
with one focused entry (the floor), with both GTK renderers, on a virtual X display
at 1920x1080. Prints a table; nothing here passes or fails.

Usage: bench/app/startup.py [build-dir]   (run as root or a user with a free X display)"""

import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
GREETER = os.path.join(BUILD, "src", "glimgate")
FLOOR = os.path.join(BUILD, "bench", "app", "floor")
RUNS = 5
FRAME = re.compile(r"first frame painted.*monotonic (\d+) us")
TICK = os.sysconf("SC_CLK_TCK")


def monotonic_us():
    return time.clock_gettime_ns(time.CLOCK_MONOTONIC) // 1000


def cpu_seconds(pid):
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK


def memory_kib(pid):
    values = {}
    for line in open(f"/proc/{pid}/smaps_rollup"):
        parts = line.split()
        if parts[0] in ("Rss:", "Pss:"):
            values[parts[0][:-1]] = int(parts[1])
    return values


def window_of(title):
    for _ in range(100):
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"], capture_output=True, text=True).stdout.split()
        if found:
            return found[0]
        time.sleep(0.05)
    return None


class Run:
    """One program started, timed to its first frame, then measured."""

    def __init__(self, command, title, env):
        self.started = monotonic_us()
        self.process = subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.first_frame_ms = None
        for line in self.process.stdout:
            match = FRAME.search(line)
            if match:
                self.first_frame_ms = (int(match.group(1)) - self.started) / 1000.0
                break
        # Without a window manager, full-screen is not honoured: size and focus by hand.
        wid = window_of(title)
        if wid:
            subprocess.run(["xdotool", "windowmove", wid, "0", "0", "windowsize", wid, "1920", "1080"], check=False)
            subprocess.run(["xdotool", "windowfocus", "--sync", wid], check=False, timeout=5)

    def cpu_percent(self, seconds):
        before = cpu_seconds(self.process.pid)
        time.sleep(seconds)
        return 100.0 * (cpu_seconds(self.process.pid) - before) / seconds

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        try:
            self.process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def measure(name, command, title, env, idle_seconds=10):
    startups, pss, rss, cpu = [], [], [], []
    for i in range(RUNS):
        run = Run(command, title, env)
        if run.first_frame_ms is None:
            print(f"  {name}: no first frame reported", file=sys.stderr)
            run.stop()
            continue
        startups.append(run.first_frame_ms)
        time.sleep(3)
        memory = memory_kib(run.process.pid)
        pss.append(memory["Pss"] / 1024)
        rss.append(memory["Rss"] / 1024)
        if i == 0:
            # After the entrance (the card's one breath ends 6.4 s after mapping) and
            # GTK's 10 s cursor-blink time-out, which the floor's entry has too.
            time.sleep(9)
            cpu.append(run.cpu_percent(idle_seconds))
        run.stop()
    return {
        "name": name,
        "startup": statistics.median(startups) if startups else float("nan"),
        "pss": statistics.median(pss) if pss else float("nan"),
        "rss": statistics.median(rss) if rss else float("nan"),
        "cpu": cpu[0] if cpu else float("nan"),
    }


def print_row(row, floor=None):
    ratio = f"{row['startup'] / floor['startup']:.2f}x" if floor else ""
    print(f"  {row['name']:<34} first frame {row['startup']:7.1f} ms {ratio:>6}   "
          f"PSS {row['pss']:6.1f} MiB  RSS {row['rss']:6.1f} MiB   CPU {row['cpu']:5.2f}%")


def main():
    demo = tempfile.mkdtemp(prefix="glimgate-bench.")
    subprocess.run([os.path.join(ROOT, "tools", "demo", "prepare.sh"), demo], check=True)
    big = os.path.join(demo, "wallpaper-4k.jpg")
    subprocess.run(["convert", "-size", "3840x2160", "plasma:#1d2b4a-#c9835a", big], check=True)
    base_config = open(os.path.join(demo, "glimgate.toml")).read()
    still = os.path.join(demo, "still.toml")
    open(still, "w").write(base_config.replace("ken_burns = true", "ken_burns = false"))
    moving = os.path.join(demo, "moving-4k.toml")
    open(moving, "w").write(base_config.replace(os.path.join(demo, "wallpaper.jpg"), big))

    display = ":77"
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                            stderr=subprocess.DEVNULL)
    time.sleep(1)
    daemon = subprocess.Popen([sys.executable, os.path.join(ROOT, "tools", "demo", "greetd_demo.py"),
                               os.path.join(demo, "greetd.sock")], stdout=subprocess.DEVNULL)
    time.sleep(0.5)
    bus = None
    try:
        base_env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS")}
        base_env.update({"DISPLAY": display, "GREETD_SOCK": os.path.join(demo, "greetd.sock"),
                         "XDG_RUNTIME_DIR": os.path.join(demo, "runtime"), "GLIMGATE_LOG": "glimgate=debug",
                         "NO_COLOR": "1"})
        greeter_env = dict(base_env, GLIMGATE_CONFIG=still)
        for renderer in ("cairo", "gl"):
            print(f"renderer {renderer} (no session bus):")
            env = dict(greeter_env, GSK_RENDERER=renderer)
            floor = measure("floor (bare window + entry)", [FLOOR], "floor", env)
            print_row(floor)
            print_row(measure("glimgate, Ken Burns off", [GREETER], "glimgate", env), floor)
            moving_env = dict(env, GLIMGATE_CONFIG=moving)
            row = measure("glimgate, Ken Burns on, 3840x2160", [GREETER], "glimgate", moving_env)
            print_row(row, floor)

        if shutil.which("dbus-daemon"):
            bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address"],
                                   stdout=subprocess.PIPE, text=True)
            address = bus.stdout.readline().strip()
            print("renderer cairo, with a session bus that has no desktop portal:")
            env = dict(greeter_env, GSK_RENDERER="cairo", DBUS_SESSION_BUS_ADDRESS=address)
            floor = measure("floor (bare window + entry)", [FLOOR], "floor", env)
            print_row(floor)
            print_row(measure("glimgate, Ken Burns off", [GREETER], "glimgate", env), floor)
    finally:
        for process in (bus, daemon, xvfb):
            if process:
                process.terminate()
        shutil.rmtree(demo, ignore_errors=True)


if __name__ == "__main__":
    main()
