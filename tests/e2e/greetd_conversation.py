"""The greetd client against the real daemon: greetd runs our driver as its greeter,
real PAM checks a throwaway account's password, and the started session proves it
runs as that account.

Usage: greetd_conversation.py DRIVER HARNESS_DIR
"""

import os
import sys

sys.path.insert(0, sys.argv[2])
import greetd_harness as harness  # noqa: E402

TIME_LIMIT = 45

SESSION_SCRIPT = """#!/bin/sh
# The session greetd starts after the login: record who it runs as.
{{ id -un; id -u; echo "GLIMGATE_E2E=$GLIMGATE_E2E"; }} > {marker}.part && mv {marker}.part {marker}
"""


def fail(message, run=None, workspace=None):
    print(f"FAIL: {message}")
    if run is not None:
        print("--- greetd output ---\n" + run.log())
    if workspace is not None:
        log = workspace.join("driver", "driver.log")
        if os.path.exists(log):
            print("--- driver log ---\n" + open(log, encoding="utf-8", errors="replace").read())
    sys.exit(1)


def main():
    harness.skip_if_impossible("greetd end-to-end conversation")
    driver_binary = sys.argv[1]

    with harness.TestAccount() as account, harness.Workspace() as workspace:
        driver = workspace.executable(driver_binary)
        marker_dir = workspace.directory("marker", owner=account.name, mode=0o755)
        marker = os.path.join(marker_dir, "session")
        session = workspace.file("session.sh", SESSION_SCRIPT.format(marker=marker), mode=0o755)
        driver_dir = workspace.directory("driver", owner=harness.GREETER_USER, mode=0o700)
        result = os.path.join(driver_dir, "result")
        log = os.path.join(driver_dir, "driver.log")
        wrong = harness.random_password()
        settings = workspace.file(
            "driver/settings",
            f"user={account.name}\nwrong={wrong}\nright={account.password}\nsession={session}\n"
            f"result={result}\nlog={log}\ndone={marker}\n",
            owner=harness.GREETER_USER, mode=0o600)

        with harness.GreetdRun(workspace, f"{driver} {settings}") as run:
            if not harness.wait_for_file(result, TIME_LIMIT):
                fail(f"the driver wrote no result within {TIME_LIMIT}s", run, workspace)
            transcript = open(result, encoding="utf-8").read().splitlines()
            session_seen = harness.wait_for_file(marker, 15)
            if not session_seen:
                fail("the session command did not run within 15s of the start request", run, workspace)
        driver_log = open(log, encoding="utf-8", errors="replace").read() if os.path.exists(log) else ""
        session_lines = open(marker, encoding="utf-8").read().splitlines()

        print("transcript:\n  " + "\n  ".join(transcript))
        print("session ran as: " + " ".join(session_lines))
        steps = [line for line in transcript if not line.startswith("notice ")]
        expected = [
            ("create: Prompt Secret: ", None),
            ("wrong: Error: pam_authenticate: AUTH_ERR", "exact"),
            ("create again: Prompt Secret: ", None),
            ("right: Success", "exact"),
            ("start: SessionStarted", "exact"),
        ]
        if len(steps) != len(expected):
            fail(f"expected {len(expected)} steps, got {steps}", workspace=workspace)
        for line, (want, how) in zip(steps, expected):
            if (how == "exact" and line != want) or (how is None and not line.startswith(want)):
                fail(f"step {line!r} does not match {want!r}", workspace=workspace)
        if session_lines != [account.name, str(account.uid), "GLIMGATE_E2E=1"]:
            fail(f"session ran as {session_lines}, expected {account.name} ({account.uid})")
        if wrong in driver_log or account.password in driver_log:
            fail("a password appears in the greeter's log")
        print(f"greeter log at trace level: {len(driver_log)} bytes, neither password in it")
    print("PASS: wrong password refused with greetd's own text, right password accepted, "
          "session ran as the test account")


if __name__ == "__main__":
    main()
