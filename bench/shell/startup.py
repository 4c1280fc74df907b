#!/usr/bin/env python3
"""Start-up, memory and CPU figures of glimgate in three configurations against a bare
GTK 4 window with one focused entry (the floor), on a virtual X display at 1920x1080
with the cairo renderer. Runs are interleaved: one warm-up round, then RUNS rounds.

Per row:
  first content  wall clock from starting the program to the first X damage after which
                 its window shows more than one colour (server time stamps, bench/shell/first_content)
  first frame    the same start to the program's own "first frame painted" (after-paint)
  Pss            of the process tree 3 s after the window appears
  rest           CPU in ms per 10 s, from 12 s after the window appears (after the entrance
                 and GTK's 10 s cursor-blink time-out, which the floor's entry has too)
  unreachable    CPU in % of one core over 20 s while greetd refuses connections (fixed account),
                 from 12 s after the window appears like rest
Prints the ratios against the floor and the goal of each row; nothing here passes or fails.

Usage: bench/shell/startup.py [build-dir] [--more] [--baseline=GREETER]
  --more      adds the GL renderer and a session bus
  --baseline  adds the greeter rows again for another build of glimgate, say an older commit's
Build with -Dbuildtype=release for figures worth comparing."""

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
ARGS = [a for a in sys.argv[1:] if not a.startswith("--")]
MORE = "--more" in sys.argv
BASELINE = next((os.path.abspath(a.split("=", 1)[1]) for a in sys.argv[1:] if a.startswith("--baseline=")), None)
BUILD = os.path.abspath(ARGS[0] if ARGS else os.path.join(ROOT, "build"))
GREETER = os.path.join(BUILD, "src", "glimgate")
FLOOR = os.path.join(BUILD, "bench", "app", "floor")
WATCHER = os.path.join(BUILD, "bench", "app", "first_content")
RUNS = 5
FRAME = re.compile(r"first frame painted.*monotonic (\d+) us")
TICK = os.sysconf("SC_CLK_TCK")
PICTURE_MIB = 1920 * 1080 * 4 / 2**20  # a decoded picture at screen size


def monotonic_ms():
    return time.clock_gettime_ns(time.CLOCK_MONOTONIC) / 1e6


def tree(pid):
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                parent = int(open(f"/proc/{entry}/stat").read().rsplit(")", 1)[1].split()[1])
            except (OSError, IndexError, ValueError):
                continue
            children.setdefault(parent, []).append(int(entry))
    found, todo = [], [pid]
    while todo:
        current = todo.pop()
        found.append(current)
        todo.extend(children.get(current, []))
    return found


def cpu_seconds(pids):
    total = 0
    for pid in pids:
        try:
            fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])
        except OSError:
            pass
    return total / TICK


def pss_mib(pids):
    total = 0
    for pid in pids:
        try:
            for line in open(f"/proc/{pid}/smaps_rollup"):
                if line.startswith("Pss:"):
                    total += int(line.split()[1])
        except OSError:
            pass
    return total / 1024


def window_of(title):
    for _ in range(200):
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                               capture_output=True, text=True).stdout.split()
        if found:
            return found[0]
        time.sleep(0.05)
    return None


class Run:
    """One program started, timed to its first content and first frame, then measured."""

    def __init__(self, command, title, env, tells_first_frame=True):
        self.watcher = subprocess.Popen([WATCHER, title], env=env, stdout=subprocess.PIPE, text=True)
        assert self.watcher.stdout.readline().strip() == "ready"
        self.started = monotonic_ms()
        self.process = subprocess.Popen(command, env=env, stdout=subprocess.PIPE if tells_first_frame else
                                        subprocess.DEVNULL, stderr=subprocess.DEVNULL, text=True)
        self.first_frame_ms = None
        for line in self.process.stdout if tells_first_frame else []:
            match = FRAME.search(line)
            if match:
                self.first_frame_ms = int(match.group(1)) / 1000.0 - self.started
                break
        self.first_content_ms = None
        try:
            out, _ = self.watcher.communicate(timeout=20)
            fields = out.split()
            if len(fields) >= 3 and fields[0] == "first" and fields[1] == "content":
                self.first_content_ms = int(fields[2]) - self.started
        except subprocess.TimeoutExpired:
            self.watcher.kill()
            self.watcher.wait()
        self.appeared = monotonic_ms()
        wid = window_of(title)
        if wid:
            subprocess.run(["xdotool", "windowfocus", "--sync", wid], check=False, timeout=5)

    def cpu_ms(self, seconds):
        pids = tree(self.process.pid)
        before = cpu_seconds(pids)
        time.sleep(seconds)
        return 1000.0 * (cpu_seconds(pids) - before)

    def sleep_until(self, seconds_after_appearing):
        time.sleep(max(0.0, seconds_after_appearing - (monotonic_ms() - self.appeared) / 1000.0))

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        try:
            self.process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


class Row:
    def __init__(self, name, command, title, env, goal_ratio=None, goal_pss=None, unreachable_env=None,
                 baseline=False):
        self.name, self.command, self.title, self.env = name, command, title, env
        self.baseline = baseline
        self.goal_ratio, self.goal_pss, self.unreachable_env = goal_ratio, goal_pss, unreachable_env
        self.content, self.frame, self.pss = [], [], []
        self.rest_ms = self.unreachable = float("nan")

    def run_once(self, record, idle):
        # An older build may not log its first frame.
        run = Run(self.command, self.title, self.env, tells_first_frame=not self.baseline)
        seen = run.first_content_ms is not None and (self.baseline or run.first_frame_ms is not None)
        if not seen:
            print(f"  {self.name}: no first content or frame seen", file=sys.stderr)
        run.sleep_until(3)
        pss = pss_mib(tree(run.process.pid))
        if record and seen:
            self.content.append(run.first_content_ms)
            if run.first_frame_ms is not None:
                self.frame.append(run.first_frame_ms)
            self.pss.append(pss)
        if idle:
            run.sleep_until(12)
            self.rest_ms = run.cpu_ms(10)
        run.stop()

    def run_unreachable(self):
        if not self.unreachable_env:
            return
        run = Run(self.command, self.title, self.unreachable_env, tells_first_frame=not self.baseline)
        run.sleep_until(12)
        self.unreachable = run.cpu_ms(20) / 20000.0 * 100.0
        run.stop()

    def median(self, values):
        return statistics.median(values) if values else float("nan")


def print_table(rows, floor):
    print(f"  {'':<36} {'first content':>20} {'first frame':>12} {'Pss MiB':>16} {'rest ms/10s':>16} "
          f"{'unreachable':>18}")
    for row in rows:
        content, frame, pss = row.median(row.content), row.median(row.frame), row.median(row.pss)
        ratio = content / floor.median(floor.content) if row is not floor else 1.0
        goal = f"(<= {row.goal_ratio:.2f}x)" if row.goal_ratio else ""
        pss_goal = f"(<= {row.goal_pss:.1f})" if row.goal_pss else ""
        rest_goal = "" if row is floor or row.baseline else ("(<= baseline)" if "Ken Burns on" in row.name
                                                             else "(<= 15)")
        unreachable = f"{row.unreachable:5.2f}% (<= 2%)" if row.unreachable_env else ""
        print(f"  {row.name:<36} {content:6.1f} ms {ratio:4.2f}x {goal:<10} {frame:7.1f} ms "
              f"{pss:6.1f} {pss_goal:<10} {row.rest_ms:6.1f} {rest_goal:<11} {unreachable:>18}")


def measure(rows):
    for round_index in range(RUNS + 1):
        for row in rows:
            row.run_once(record=round_index > 0, idle=round_index == 1)
    for row in rows:
        row.run_unreachable()


def main():
    for program in (GREETER, FLOOR, WATCHER):
        if not os.path.exists(program):
            sys.exit(f"missing {program}: build it first")
    demo = tempfile.mkdtemp(prefix="glimgate-bench.")
    subprocess.run([os.path.join(ROOT, "tools", "demo", "prepare.sh"), demo], check=True)
    big = os.path.join(demo, "wallpaper-4k.jpg")
    subprocess.run(["convert", "-size", "3840x2160", "plasma:#1d2b4a-#c9835a", "-quality", "92", big], check=True)
    base_config = open(os.path.join(demo, "glimgate.toml")).read()
    configs = {}
    for name, text in {
        "colour": base_config.replace('mode = "image"', 'mode = "color"'),
        "still": base_config.replace("ken_burns = true", "ken_burns = false"),
        "moving-4k": base_config.replace(os.path.join(demo, "wallpaper.jpg"), big),
    }.items():
        configs[name] = os.path.join(demo, f"{name}.toml")
        open(configs[name], "w").write(text)

    # The server picks a free display, so two benchmarks can run at once.
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1920x1080x24", "-nolisten",
                             "tcp", "-br"], stderr=subprocess.DEVNULL, pass_fds=(write_end,))
    os.close(write_end)
    with os.fdopen(read_end) as told:
        display = ":" + told.readline().strip()
    wm = subprocess.Popen(["dwm"], env=dict(os.environ, DISPLAY=display), stderr=subprocess.DEVNULL) \
        if shutil.which("dwm") else None
    if wm:
        # A window shows what is beneath it until its first frame: the bar would count as content.
        time.sleep(0.5)
        subprocess.run(["xdotool", "key", "alt+b"], env=dict(os.environ, DISPLAY=display), check=False)
    daemon = subprocess.Popen([sys.executable, os.path.join(ROOT, "tools", "demo", "greetd_demo.py"),
                               os.path.join(demo, "greetd.sock")], stdout=subprocess.DEVNULL)
    time.sleep(0.5)
    bus = None
    try:
        base_env = {k: v for k, v in os.environ.items()
                    if k not in ("WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "GDK_DEBUG")}
        base_env.update({"DISPLAY": display, "GREETD_SOCK": os.path.join(demo, "greetd.sock"),
                         "XDG_RUNTIME_DIR": os.path.join(demo, "runtime"), "GLIMGATE_LOG": "glimgate=debug",
                         "NO_COLOR": "1"})
        refused = os.path.join(demo, "refused.sock")

        def rows_for(env):
            def greeter(name, config, ratio, pss, program=GREETER):
                config_env = dict(env, GLIMGATE_CONFIG=configs[config])
                if program != GREETER:  # the goals are this build's
                    return Row(name + " (baseline)", [program], "glimgate", config_env, None, None,
                               dict(config_env, GREETD_SOCK=refused), baseline=True)
                return Row(name, [program], "glimgate", config_env, ratio, pss, dict(config_env, GREETD_SOCK=refused))

            def greeters(program):
                return [greeter("glimgate, colour", "colour", 0.7, 30.0, program),
                        greeter("glimgate, 1920x1080 JPEG, Ken Burns off", "still", 0.95, 30.0 + PICTURE_MIB,
                                program),
                        greeter("glimgate, 3840x2160 JPEG, Ken Burns on", "moving-4k", 1.1, 30.0 + PICTURE_MIB,
                                program)]
            floor = Row("floor (bare window + entry)", [FLOOR], "floor", env)
            return floor, [floor] + greeters(GREETER) + (greeters(BASELINE) if BASELINE else [])

        renderers = ("cairo", "gl") if MORE else ("cairo",)
        for renderer in renderers:
            print(f"renderer {renderer} (no session bus), {RUNS} interleaved runs after a warm-up, medians:")
            floor, rows = rows_for(dict(base_env, GSK_RENDERER=renderer))
            measure(rows)
            print_table(rows, floor)

        if MORE and shutil.which("dbus-daemon"):
            bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address"],
                                   stdout=subprocess.PIPE, text=True)
            address = bus.stdout.readline().strip()
            print("renderer cairo, with a session bus that has no desktop portal:")
            floor, rows = rows_for(dict(base_env, GSK_RENDERER="cairo", DBUS_SESSION_BUS_ADDRESS=address))
            rows = rows[:3]
            measure(rows)
            print_table(rows, floor)
    finally:
        for process in (bus, daemon, wm, xvfb):
            if process:
                process.terminate()
        shutil.rmtree(demo, ignore_errors=True)


if __name__ == "__main__":
    main()
