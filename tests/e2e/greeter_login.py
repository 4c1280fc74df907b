"""The whole greeter against the real greetd, as administrators deploy it: greetd
starts a headless sway compositor as the greeter account, sway runs glimgate, and
the test types into it with wtype. A wrong password is refused and the card
waits; the right one, typed then, begins the next attempt and starts the
session entry's command as the test account, and glimgate exits 0.
In x11 mode the entry is an X11 one, started through a stand-in X server starter
that records its arguments and environment before running the command.

Usage: greeter_login.py [--installed] GLIMGATE HARNESS_DIR [user-list|user-name|x11]...
--installed runs GLIMGATE where it is instead of a copy (for the installed package).
"""

import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, sys.argv[3] if sys.argv[1] == "--installed" else sys.argv[2])
import greetd_harness as harness  # noqa: E402
from greeter_under_sway import STEP_LIMIT, Failure, SwayGreeter  # noqa: E402

GREETER = harness.GREETER_USER

SESSION_SCRIPT = """#!/bin/sh
{{ id -un; echo "$XDG_SESSION_TYPE"; echo "$XDG_SESSION_DESKTOP"; echo "$XDG_CURRENT_DESKTOP"; }} > {marker}.part
mv {marker}.part {marker}
"""

# Records what it was asked to run, then runs it as startx would run its client.
STARTER_SCRIPT = """#!/bin/sh
{{ printf '%s\\n' "$0" "$@"; echo --; env; }} > {record}.part
mv {record}.part {record}
exec "$@"
"""


def run(glimgate_binary, mode, keep_dir, installed):
    with harness.TestAccount() as account, harness.Workspace() as workspace:
        glimgate = glimgate_binary if installed else workspace.executable(glimgate_binary, "glimgate")
        marker_dir = workspace.directory("marker", owner=account.name, mode=0o755)
        marker = os.path.join(marker_dir, "session")
        sessions = workspace.directory("sessions", owner="root", mode=0o755)
        session = workspace.file("session.sh", SESSION_SCRIPT.format(marker=marker), mode=0o755)
        workspace.file("sessions/e2e-desktop.desktop",
                       f"[Desktop Entry]\nName=End-to-end desktop\nExec={session} --x11-flag\nType=Application\n")
        user_section = "prompt = true\n" if mode == "user-name" else f'name = "{account.name}"\n'
        record = os.path.join(marker_dir, "starter")
        starter = workspace.file("fake-startx", STARTER_SCRIPT.format(record=record), mode=0o755)
        dirs = (f'wayland_dirs = []\nxsessions_dirs = ["{sessions}"]\nx11_starter = ["{starter}", "/usr/bin/env"]\n'
                if mode == "x11" else f'wayland_dirs = ["{sessions}"]\nxsessions_dirs = []\n')
        greeter = SwayGreeter(workspace, glimgate,
                              f'[sessions]\n{dirs}default = "e2e-desktop"\n\n[user]\n{user_section}')
        status = greeter.status
        wrong = "wrong-" + harness.random_password()
        with harness.GreetdRun(workspace, greeter.command) as greetd:
            started_ticks = greetd.started_ticks
            try:
                if mode == "user-name":
                    greeter.wait_for("first frame painted")
                    greeter.wait_for("entry has keyboard focus")
                    greeter.type_line(account.name)
                greeter.wait_for("handled Outcome: Busy -> Prompting")
                shot = greeter.screenshot("prompt.png")
                if shot and keep_dir:
                    shutil.copy(shot, os.path.join(keep_dir, f"greeter-{mode}.png"))
                greeter.type_line(wrong)
                # The refusal ends the attempt; the card waits for the person before asking greetd again.
                greeter.wait_for("handled Error: Busy -> Idle")
                # wtype brings a new virtual keyboard each time, and on a busy machine the compositor can
                # drop its first keys before the client has its keymap; a refused right password is typed
                # once more. A greeter that lost keys itself would be refused twice.
                for attempt in (1, 2):
                    if mode == "user-name":
                        greeter.type_line(account.name)
                        greeter.wait_for("handled Outcome: Busy -> Prompting", count=1 + attempt)
                    errors = greeter.text().count("handled Error:")
                    # Typed at the waiting card, the password begins the next attempt and answers its question.
                    greeter.type_line(account.password)
                    deadline = time.monotonic() + STEP_LIMIT
                    while time.monotonic() < deadline and not os.path.exists(status):
                        if greeter.text().count("handled Error:") > errors:
                            break
                        time.sleep(0.1)
                    if os.path.exists(status) or attempt == 2:
                        break
                    print("the right password was refused once; typing it again")
                    greeter.wait_for("handled Error: Busy -> Idle", count=errors + 1)
                if not harness.wait_for_file(status, STEP_LIMIT):
                    raise Failure(f"glimgate did not exit within {STEP_LIMIT}s of the right password")
                if not harness.wait_for_file(marker, STEP_LIMIT):
                    raise Failure("the session command did not run")
            except Failure as failure:
                print(f"FAIL: {failure}\n{greeter.report(greetd)}")
                return False

        # greetd stopped what it still ran; anything of the greeter's account now escaped it.
        left = harness.processes_of(GREETER, started_ticks)
        harness.stop_processes(left)
        exit_status = open(status).read().strip()
        session_lines = open(marker).read().splitlines()
        greeter_log = greeter.text()
        print(f"{mode}: glimgate exited with {exit_status}; session ran as {session_lines}")
        frame = harness.FIRST_FRAME.search(greeter_log)
        frame_ms = float(frame.group(1)) if frame else None
        xwayland = "with" if shutil.which("Xwayland") else "without"
        home = "writable" if harness.home_writable_by(GREETER) else "not writable"
        print(f"{mode}: first frame {frame_ms} ms after start (sway {xwayland} Xwayland, {GREETER}'s home {home}); "
              f"left running as {GREETER} afterwards: {left or 'nothing'}")
        kind = "x11" if mode == "x11" else "wayland"
        checks = [
            (exit_status == "0", f"glimgate exit status {exit_status}"),
            (session_lines == [account.name, kind, "e2e-desktop", "e2e-desktop"], f"session saw {session_lines}"),
            (os.path.exists(record) == (mode == "x11"), "the X11 starter ran for a Wayland session" if mode != "x11" else "the X11 starter did not run"),
            (wrong not in greeter_log and account.password not in greeter_log, "a password appears in the log"),
            (frame_ms is not None and frame_ms < harness.FIRST_FRAME_BOUND_MS,
             f"first frame {frame_ms} ms after start: the greeter waited for something"),
            (not left, f"left running as {GREETER} after the greeter exited: {left}"),
        ]
        if mode == "x11" and os.path.exists(record):
            arguments, environment = open(record).read().split("--\n", 1)
            print("x11: the starter ran as: " + " ".join(arguments.split("\n")).strip())
            print("x11: with " + ", ".join(line for line in environment.splitlines() if line.startswith("XDG_SESSION")))
            checks += [
                (arguments.splitlines() == [starter, "/usr/bin/env", session, "--x11-flag"], f"starter got {arguments!r}"),
                ("XDG_SESSION_TYPE=x11" in environment.splitlines(), "the starter saw no XDG_SESSION_TYPE=x11"),
            ]
        for ok, message in checks:
            if not ok:
                print(f"FAIL: {message}\n--- glimgate log ---\n{greeter_log}")
                return False
    return True


def main():
    harness.skip_if_impossible("graphical login end to end")
    for tool in ("sway", "wtype", "grim", "runuser"):
        if shutil.which(tool) is None:
            print(f"SKIPPED graphical login end to end: {tool} is not installed")
            sys.exit(harness.SKIPPED)
    arguments = sys.argv[1:]
    installed = arguments[0] == "--installed"
    if installed:
        arguments.pop(0)
    glimgate_binary = arguments[0]
    modes = arguments[2:] or ["user-list", "user-name"]
    # Screenshots of the prompt land next to the test logs, for a look when something fails.
    keep_dir = (os.environ.get("GLIMGATE_E2E_KEEP") if installed else
                os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(glimgate_binary))), "meson-logs"))
    if keep_dir:
        os.makedirs(keep_dir, exist_ok=True)
    results = [run(glimgate_binary, mode, keep_dir, installed) for mode in modes]
    if not all(results):
        sys.exit(1)
    print("PASS: wrong password refused, right password started the session as the account, glimgate exited 0")


if __name__ == "__main__":
    main()
