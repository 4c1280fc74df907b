#!/usr/bin/env python3
"""Start-up, memory and CPU figures of glimgate in five configurations, beside a peer greeter
(gtkgreet, with --peer) measured by the same code, on a virtual X display at 1920x1080 with
the cairo renderer. Runs are interleaved so a change of load hits every row alike: one
warm-up round, then RUNS rounds of one run of each program.

Per row:
  first content  wall clock from starting the program to the first X damage after which
                 its window shows more than one colour (server time stamps, bench/shell/first_content)
  first frame    the same start to glimgate's own "first frame painted" (after-paint)
  Pss            of the process tree 3 s after the window appears
  rest           CPU in ms per 10 s, from 12 s after the window appears (after the entrance
                 and GTK's 10 s cursor-blink time-out)
For the colour configuration also, in % of one core over 20 s from 12 s after the window appears:
  unreachable    while greetd refuses connections (fixed account)
  spinner        while a request waits on a greetd that accepts and never answers
Prints each figure's ratio against the peer and the goal; nothing here passes or fails.

Usage: bench/shell/startup.py [build-dir] [--peer=GTKGREET] [--baseline=GREETER] [--waiting-only]
  --peer          the peer greeter, started as greetd would start it: GTKGREET -c /bin/sh
  --baseline      adds the glimgate rows again for another build, say an older commit's
  --waiting-only  only the unreachable and spinner figures, a minute instead of several
Build with --buildtype=release for figures worth comparing."""

import os
import re
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ARGS = [a for a in sys.argv[1:] if not a.startswith("--")]


def option(name):
    return next((os.path.abspath(a.split("=", 1)[1]) for a in sys.argv[1:] if a.startswith(f"--{name}=")), None)


BASELINE = option("baseline")
WAITING_ONLY = "--waiting-only" in sys.argv[1:]
PEER = option("peer")
BUILD = os.path.abspath(ARGS[0] if ARGS else os.path.join(ROOT, "build"))
GREETER = os.path.join(BUILD, "src", "glimgate")
WATCHER = os.path.join(BUILD, "bench", "shell", "first_content")
RUNS = 5
FRAME = re.compile(r"first frame painted.*monotonic (\d+) us")
TICK = os.sysconf("SC_CLK_TCK")
PICTURE_MIB = 1920 * 1080 * 4 / 2**20  # a decoded picture at screen size
REST_WITHOUT_MOTION_MS = 15  # per 10 s
REST_WITH_MOTION_MS = 1000  # 10 % of a core
WAITING_PERCENT = 2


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
    """One program in one configuration. Goals are ratios against the peer's figures."""

    def __init__(self, name, command, title, env, tells_first_frame=True, content_goal=None, pss_goal=None,
                 rest_goal=None, waiting_envs=None):
        self.name, self.command, self.title, self.env = name, command, title, env
        self.tells_first_frame = tells_first_frame
        self.content_goal, self.pss_goal, self.rest_goal = content_goal, pss_goal, rest_goal
        self.waiting_envs = waiting_envs or {}  # name -> environment in which a request waits or fails
        self.content, self.frame, self.pss = [], [], []
        self.rest_ms = float("nan")
        self.waiting = {}  # name -> % of a core

    def run_once(self, record, idle):
        run = Run(self.command, self.title, self.env, tells_first_frame=self.tells_first_frame)
        seen = run.first_content_ms is not None and (not self.tells_first_frame or run.first_frame_ms is not None)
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

    def run_waiting(self):
        for name, env in self.waiting_envs.items():
            run = Run(self.command, self.title, env, tells_first_frame=self.tells_first_frame)
            run.sleep_until(12)
            self.waiting[name] = run.cpu_ms(20) / 20000.0 * 100.0
            run.stop()

    @staticmethod
    def median(values):
        return statistics.median(values) if values else float("nan")


def ratio_text(value, peer_value, goal):
    """'0.62x (<= 0.60)' or '' without a peer."""
    if peer_value is None or not peer_value == peer_value or peer_value == 0:
        return ""
    text = f"{value / peer_value:4.2f}x"
    return text + (f" (<= {goal:.2f})" if goal else "")


def print_table(rows, peer):
    peer_content = peer.median(peer.content) if peer else None
    peer_pss = peer.median(peer.pss) if peer else None
    print(f"  {'':<44} {'first content ms':>28} {'first frame':>11} {'Pss MiB':>26} {'rest ms/10s':>20}")
    for row in rows:
        content, frame, pss = row.median(row.content), row.median(row.frame), row.median(row.pss)
        pss_goal = row.pss_goal(peer_pss) if row.pss_goal and peer_pss else None
        pss_ratio = ""
        if peer_pss and row is not peer:
            pss_ratio = f"{pss / peer_pss:4.2f}x" + (f" (<= {pss_goal:.1f})" if pss_goal else "")
        content_ratio = ratio_text(content, peer_content, row.content_goal) if row is not peer else ""
        rest_goal = f"(<= {row.rest_goal})" if row.rest_goal else ""
        print(f"  {row.name:<44} {content:7.1f} {content_ratio:<20} {frame:8.1f} ms {pss:6.1f} {pss_ratio:<19} "
              f"{row.rest_ms:7.1f} {rest_goal:<11}")
    for row in rows:
        for name, percent in row.waiting.items():
            print(f"  {row.name + ', ' + name:<44} {percent:5.2f} % of a core (<= {WAITING_PERCENT} %)")


def measure(rows):
    for round_index in range(0 if WAITING_ONLY else RUNS + 1):
        for row in rows:
            row.run_once(record=round_index > 0, idle=round_index == 1)
    for row in rows:
        row.run_waiting()


def other_gtk_programs(own):
    """Names of running programs, outside this benchmark's trees, that have a GTK library mapped."""
    found = set()
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) in own:
            continue
        try:
            with open(f"/proc/{entry}/maps") as maps:
                if any("libgtk-" in line for line in maps):
                    found.add(open(f"/proc/{entry}/comm").read().strip())
        except OSError:
            continue
    return sorted(found)


def silent_greetd(path):
    """A socket that takes requests and never answers: the greeter's request waits."""
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    server.bind(path)
    server.listen(8)
    held = []

    def accept():
        while True:
            try:
                held.append(server.accept()[0])
            except OSError:
                return
    threading.Thread(target=accept, daemon=True).start()
    return server


def main():
    for program in (GREETER, WATCHER) + ((PEER,) if PEER else ()):
        if not os.path.exists(program):
            sys.exit(f"missing {program}: build it first")
    own = {os.getpid()}
    gtk_before = other_gtk_programs(own)
    demo = tempfile.mkdtemp(prefix="glimgate-bench.")
    subprocess.run([os.path.join(ROOT, "tools", "demo", "prepare.sh"), demo], check=True)
    big_jpeg = os.path.join(demo, "wallpaper-4k.jpg")
    big_png = os.path.join(demo, "wallpaper-4k.png")
    subprocess.run(["convert", "-size", "3840x2160", "-seed", "7", "plasma:#1d2b4a-#c9835a", "-quality", "92",
                    big_jpeg], check=True)
    subprocess.run(["convert", big_jpeg, big_png], check=True)
    base_config = open(os.path.join(demo, "glimgate.toml")).read()
    small_jpeg = os.path.join(demo, "wallpaper.jpg")
    configs = {}
    for name, text in {
        "colour": base_config.replace('mode = "image"', 'mode = "color"'),
        "still": base_config.replace("ken_burns = true", "ken_burns = false"),
        "moving": base_config,
        "moving-4k": base_config.replace(small_jpeg, big_jpeg),
        "png-4k": base_config.replace(small_jpeg, big_png).replace("ken_burns = true", "ken_burns = false"),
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
    silent = silent_greetd(os.path.join(demo, "silent.sock"))
    own.update(p.pid for p in (xvfb, wm, daemon) if p)
    time.sleep(0.5)
    try:
        env = {k: v for k, v in os.environ.items()
               if k not in ("WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "GDK_DEBUG")}
        env.update({"DISPLAY": display, "GREETD_SOCK": os.path.join(demo, "greetd.sock"),
                    "XDG_RUNTIME_DIR": os.path.join(demo, "runtime"), "GLIMGATE_LOG": "glimgate=debug",
                    "NO_COLOR": "1", "GSK_RENDERER": "cairo"})

        def greeters(program, label):
            def greeter(name, config, content_goal, pss_goal, rest_goal, waiting=False):
                config_env = dict(env, GLIMGATE_CONFIG=configs[config])
                waiting_envs = {"greetd unreachable": dict(config_env, GREETD_SOCK=os.path.join(demo, "refused.sock")),
                                "spinner (greetd silent)": dict(config_env,
                                                                GREETD_SOCK=os.path.join(demo, "silent.sock"))} \
                    if waiting else None
                if label:  # another build: the goals are this build's
                    return Row(f"{name} ({label})", [program], "glimgate", config_env, waiting_envs=waiting_envs)
                return Row(name, [program], "glimgate", config_env, True, content_goal, pss_goal, rest_goal,
                           waiting_envs)

            def with_picture(peer_pss):
                return 0.8 * peer_pss + PICTURE_MIB
            return [greeter("glimgate, colour", "colour", 0.6, lambda peer_pss: 0.8 * peer_pss,
                            REST_WITHOUT_MOTION_MS, waiting=True),
                    greeter("glimgate, 1920x1080 JPEG, Ken Burns off", "still", 0.75, with_picture,
                            REST_WITHOUT_MOTION_MS),
                    greeter("glimgate, 1920x1080 JPEG, Ken Burns on", "moving", 0.75, with_picture,
                            REST_WITH_MOTION_MS),
                    greeter("glimgate, 3840x2160 JPEG, Ken Burns on", "moving-4k", 0.75, with_picture,
                            REST_WITH_MOTION_MS),
                    greeter("glimgate, 3840x2160 PNG, Ken Burns off", "png-4k", 0.75, with_picture,
                            REST_WITHOUT_MOTION_MS)]

        peer = Row("gtkgreet -c /bin/sh (peer)", [PEER, "-c", "/bin/sh"], "Greeter", env,
                   tells_first_frame=False) if PEER else None
        rows = ([peer] if peer else []) + greeters(GREETER, None) + (greeters(BASELINE, "baseline") if BASELINE
                                                                     else [])
        print(f"renderer cairo, Xvfb 1920x1080, {RUNS} interleaved rounds after a warm-up, medians:")
        measure(rows)
        print_table([row for row in rows if not WAITING_ONLY or row.waiting_envs], peer)
        gtk_after = other_gtk_programs(own | set(tree(os.getpid())))
        others = sorted(set(gtk_before) | set(gtk_after))
        print("other GTK programs running: " + (", ".join(others) if others else "none"))
    finally:
        silent.close()
        for process in (daemon, wm, xvfb):
            if process:
                process.terminate()
        shutil.rmtree(demo, ignore_errors=True)


if __name__ == "__main__":
    main()
