"""glimgate started by the real greetd the way the README says, inside cage: the greeter
command is `cage -s -- glimgate`. It must show the login card, paint its first frame without
waiting for a session bus (cage needs Xwayland, which names an X display), and leave no process
of the greeter's account behind once greetd stops it.

cage 0.1.4 has no virtual-keyboard protocol, so nothing is typed here: the login through a
compositor is covered under sway (greeter_login.py).

Usage: greeter_cage.py GLIMGATE HARNESS_DIR
"""

import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, sys.argv[2])
import greetd_harness as harness  # noqa: E402

GREETER = harness.GREETER_USER
STEP_LIMIT = 30
README_COMMAND = "cage -s -- glimgate"
# The card's texts in light ink; the veiled plain background has none.
CARD_LIGHT_PIXELS = 200

GREETER_SCRIPT = """#!/bin/sh
# greetd's greeter command: the README's, on a headless output, with this build first on PATH.
export XDG_RUNTIME_DIR={runtime} WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1
export PATH={bin}:$PATH GLIMGATE_CONFIG={config} GLIMGATE_LOG=glimgate=debug NO_COLOR=1
exec {command} > {log} 2>&1
"""


def first_frame_ms(log_text):
    found = harness.FIRST_FRAME.search(log_text)
    return float(found.group(1)) if found else None


def wait_for_text(path, needle, limit):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        try:
            if needle in open(path, encoding="utf-8", errors="replace").read():
                return True
        except OSError:
            pass
        time.sleep(0.1)
    return False


def screenshot(runtime, path):
    sockets = [n for n in sorted(os.listdir(runtime)) if n.startswith("wayland-") and not n.endswith(".lock")]
    if not sockets:
        return None
    subprocess.run(["runuser", "-u", GREETER, "--", "env", f"XDG_RUNTIME_DIR={runtime}",
                    f"WAYLAND_DISPLAY={sockets[0]}", "grim", path], check=True, timeout=20,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return path


def card_pixels(path):
    """Light pixels (text of the card: the question and the session) in the lower middle of the
    screen, where the card sits below the clock; the veiled plain background has none."""
    size = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True, text=True, check=True)
    width, height = (int(n) for n in size.stdout.split())
    crop = f"{width // 3}x{height // 2}+{width // 3}+{height // 2}"
    data = subprocess.run(["convert", path, "-crop", crop, "-depth", "8", "gray:-"], capture_output=True,
                          check=True).stdout
    return sum(1 for value in data if value > 150)


def main():
    harness.skip_if_impossible("glimgate under cage as the README says")
    for tool in ("cage", "Xwayland", "grim", "runuser", "convert"):
        if shutil.which(tool) is None:
            print(f"SKIPPED glimgate under cage: {tool} is not installed (packages cage, xwayland, grim, imagemagick)")
            sys.exit(harness.SKIPPED)
    glimgate_binary = sys.argv[1]
    keep_dir = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(glimgate_binary))), "meson-logs")
    with harness.Workspace() as workspace:
        bin_dir = workspace.directory("bin", owner="root", mode=0o755)
        workspace.executable(glimgate_binary, "bin/glimgate")
        runtime = workspace.directory("runtime", owner=GREETER, mode=0o700)
        logs = workspace.directory("logs", owner=GREETER, mode=0o755)
        sessions = workspace.directory("sessions", owner="root", mode=0o755)
        workspace.file("sessions/alpha.desktop", "[Desktop Entry]\nName=Alpha\nExec=/bin/true\nType=Application\n")
        config = workspace.file("glimgate.toml", f'[sessions]\nwayland_dirs = ["{sessions}"]\nxsessions_dirs = []\n'
                                                 '\n[user]\nprompt = true\n')
        log = os.path.join(logs, "cage.log")
        script = workspace.file("greeter.sh", GREETER_SCRIPT.format(runtime=runtime, bin=bin_dir, config=config,
                                                                    command=README_COMMAND, log=log), mode=0o755)
        failures = []
        with harness.GreetdRun(workspace, script) as greetd:
            painted = wait_for_text(log, "first frame painted", STEP_LIMIT)
            focused = painted and wait_for_text(log, "entry has keyboard focus", STEP_LIMIT)
            shot, light = None, 0
            deadline = time.monotonic() + STEP_LIMIT
            # cage shows the window at its own size first and fits it to the output a moment later.
            while focused and time.monotonic() < deadline:
                try:
                    shot = screenshot(runtime, os.path.join(logs, "cage.png"))
                except (subprocess.SubprocessError, OSError) as error:
                    failures.append(f"grim could not take a screenshot under cage: {error}")
                    break
                light = card_pixels(shot)
                if light >= CARD_LIGHT_PIXELS:
                    break
                time.sleep(0.5)
            text = open(log, encoding="utf-8", errors="replace").read() if os.path.exists(log) else ""
            started_ticks = greetd.started_ticks
            if not painted:
                failures.append(f"glimgate painted no frame within {STEP_LIMIT}s under `{README_COMMAND}`")
            elif not focused:
                failures.append("the entry never took the keyboard focus")
            elif shot:
                os.makedirs(keep_dir, exist_ok=True)
                shutil.copy(shot, os.path.join(keep_dir, "greeter-cage.png"))
                print(f"cage: {light} light pixels where the card is")
                if light < CARD_LIGHT_PIXELS:
                    failures.append(f"no card on the screen ({light} light pixels where it belongs)")
            greetd_log = greetd.log()
        left = harness.processes_of(GREETER, started_ticks)
        if left:
            failures.append("left running as " + GREETER + " after greetd stopped the greeter:\n  " + "\n  ".join(left))
            harness.stop_processes(left)
        frame = first_frame_ms(text)
        home = "writable" if harness.home_writable_by(GREETER) else "not writable"
        print(f"cage: `{README_COMMAND}` under greetd, Xwayland installed, {GREETER}'s home {home}: "
              f"first frame {frame} ms after start")
        if frame is not None and frame > harness.FIRST_FRAME_BOUND_MS:
            failures.append(f"the first frame came {frame:.0f} ms after start: the greeter waited for something")
        if failures:
            for failure in failures:
                print("FAIL: " + failure)
            print("--- cage and glimgate log ---\n" + text + "\n--- greetd ---\n" + greetd_log)
            sys.exit(1)
    print("PASS: the README's cage command shows the card, paints at once and leaves nothing behind")


if __name__ == "__main__":
    main()
