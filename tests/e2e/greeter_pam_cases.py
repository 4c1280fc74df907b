"""The login conversation as real PAM stacks and account states speak it, against the real greetd
with glimgate under a headless sway. Each case puts a PAM stack of its own in place of greetd's
(put back whatever happens), sets the account's state, acts as the person at the keyboard, and
checks what the card shows 1 s and 5 s after the event (read by tesseract) and what glimgate
asked greetd (its debug log): no new attempt before the person acts, no start_session for an
attempt that Escape ended.

Usage: greeter_pam_cases.py GLIMGATE HARNESS_DIR [CASE...]
"""

import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, sys.argv[2])
import greetd_harness as harness  # noqa: E402
from greeter_under_sway import STEP_LIMIT, Failure, SwayGreeter  # noqa: E402

SESSION_SCRIPT = """#!/bin/sh
id -un > {marker}.part
mv {marker}.part {marker}
"""

ACCOUNT_AND_SESSION = "@include common-account\n@include common-session\n"
# Long enough for the lock to be read on the card twice, short enough to wait out.
UNLOCK_SECONDS = 30
SLOW_STEP_SECONDS = 4
# An idle card is watched this long for attempts nobody began.
IDLE_WATCH = 5.0


class Case:
    """One PAM stack and account state; `act` plays the person and returns its findings."""

    def __init__(self, workspace, account, greeter):
        self.workspace = workspace
        self.account = account
        self.greeter = greeter
        self.findings = []
        self.readings = []

    def check(self, ok, message):
        if not ok:
            self.findings.append(message)

    def verdicts(self):
        return self.greeter.count("handled Error: Busy -> Idle")

    def attempts(self):
        return self.greeter.requests().count("create_session")

    def type_and_wait_for_verdict(self, text):
        before = self.verdicts()
        self.greeter.type_line(text)
        self.greeter.wait_for("handled Error: Busy -> Idle", count=before + 1)

    def watch_card(self, label, words):
        """Shoots the screen 1 s and 5 s after the event that just happened, checks that `words` are
        read both times and that no attempt began meanwhile."""
        attempts = self.attempts()
        shots = []
        started = time.monotonic()
        for at in (1.0, IDLE_WATCH):
            time.sleep(max(0.0, started + at - time.monotonic()))
            shots.append((at, self.greeter.screenshot(f"{label}-{at:.0f}s.png")))
        for at, shot in shots:
            read = SwayGreeter.read_picture(shot)
            self.readings.append(f"{label} +{at:.0f} s: {read!r}")
            for word in words:
                self.check(word in read, f"{label}: {word!r} is not on the card {at:.0f} s after it (read {read!r})")
        self.check(self.attempts() == attempts,
                   f"{label}: glimgate asked greetd again with nobody at the keyboard: {self.greeter.requests()}")

    def log_in(self, label):
        """The right password, typed at the waiting card, starts the session."""
        self.greeter.type_line(self.account.password)
        if not harness.wait_for_file(self.greeter.status, STEP_LIMIT + SLOW_STEP_SECONDS):
            raise Failure(f"{label}: glimgate did not start the session within {STEP_LIMIT}s of the right password")


def faillock_stack(tally):
    options = f"dir={tally} deny=3 unlock_time={UNLOCK_SECONDS}"
    return (f"auth required pam_faillock.so preauth {options}\n"
            "auth sufficient pam_unix.so\n"
            f"auth [default=die] pam_faillock.so authfail {options}\n"
            f"account required pam_faillock.so dir={tally}\n" + ACCOUNT_AND_SESSION)


def lockout(case):
    """Three wrong passwords lock the account; the right one while locked shows both of
    pam_faillock's lines; once the lock ends, the first right password logs in."""
    greeter = case.greeter
    greeter.wait_for("handled Outcome: Busy -> Prompting")
    for _ in range(3):
        case.type_and_wait_for_verdict("wrong-" + harness.random_password())
    case.watch_card("third-wrong", ["incorrect"])
    case.type_and_wait_for_verdict(case.account.password)
    refused_at = time.monotonic()
    case.watch_card("locked", ["locked due to 3 failed", "left to unlock", "incorrect"])
    time.sleep(max(0.0, refused_at + UNLOCK_SECONDS + 2 - time.monotonic()))
    case.log_in("after the lock")


def notice_before_password(case):
    """pam_echo's notice and the verdict of a wrong password stay side by side."""
    case.greeter.wait_for("handled Outcome: Busy -> Prompting")
    case.type_and_wait_for_verdict("wrong-" + harness.random_password())
    case.watch_card("notice-and-wrong", ["authorised use only", "incorrect"])
    case.log_in("after the notice")


def nologin(case, path):
    """/etc/nologin's text (here a file of the test's) stays; the card does not loop on its own;
    typing begins one attempt; once the file is gone the account logs in."""
    case.greeter.wait_for("handled Error: Busy -> Idle")
    case.watch_card("nologin", ["closed for maintenance"])
    case.check(case.attempts() == 1, f"nologin: attempts before the person acted: {case.greeter.requests()}")
    # The first key begins an attempt; refused before the rest are typed, they wait for Enter.
    before, verdicts, submits = case.attempts(), case.verdicts(), case.greeter.count("handled Submit:")
    case.greeter.type_line(case.account.password)
    case.greeter.wait_for("handled Submit:", count=submits + 1)
    case.greeter.wait_for("handled Error: Busy -> Idle", count=verdicts + 1)
    time.sleep(1.5)
    began = case.attempts() - before
    case.check(began in (1, 2), f"nologin: one typed password began {began} attempts: {case.greeter.requests()}")
    case.watch_card("nologin-typed", ["closed for maintenance"])
    os.remove(path)
    case.log_in("after nologin")


def expired(label, words):
    def act(case):
        """The right password of an account PAM refuses: PAM's words and the verdict in words."""
        case.greeter.wait_for("handled Outcome: Busy -> Prompting")
        case.type_and_wait_for_verdict(case.account.password)
        case.watch_card(label, words)
        case.check("start_session" not in case.greeter.requests(), f"{label}: a session was started")
    return act


def escape_while_slow(case):
    """Escape while greetd checks the account ends the attempt at once; greetd's late success
    starts nothing; the next attempt logs in."""
    greeter = case.greeter
    greeter.wait_for("handled Outcome: Busy -> Prompting")
    greeter.type_line(case.account.password)
    greeter.wait_for("asks greetd: post_auth_message_response")
    time.sleep(1.0)
    greeter.press("Escape")
    escaped_at = time.monotonic()
    greeter.wait_for("handled Cancel: Busy -> Idle", limit=SLOW_STEP_SECONDS)
    case.check(time.monotonic() - escaped_at < 2.0, "escape: the attempt did not end at once")
    greeter.wait_for("drops greetd's answer to an attempt that has ended", limit=STEP_LIMIT)
    time.sleep(1.0)
    requests = greeter.requests()
    case.check("start_session" not in requests, f"escape: greetd's late success started a session: {requests}")
    case.check(requests[-1] == "cancel_session" or "cancel_session" in requests[requests.index(
        "post_auth_message_response"):], f"escape: the ended attempt was not cancelled: {requests}")
    case.check(not greeter.exited(), "escape: glimgate ended")
    case.log_in("after escape")


def cases(workspace):
    """name -> (PAM stack, account state command or None, act, logs in at the end)."""
    tally = workspace.directory("faillock", owner="root", mode=0o700)
    notice = workspace.file("notice", "Authorised use only. Activity is recorded.\n")
    closed = workspace.file("nologin", "This machine is closed for maintenance until noon.\n")
    slow = workspace.file("slow-account-check", f"#!/bin/sh\nsleep {SLOW_STEP_SECONDS}\n", mode=0o755)
    return {
        "faillock": (faillock_stack(tally), None, lockout, True),
        "pam-echo": (f"auth optional pam_echo.so file={notice}\n@include common-auth\n" + ACCOUNT_AND_SESSION,
                     None, notice_before_password, True),
        "nologin": (f"auth requisite pam_nologin.so file={closed}\n@include common-auth\n" + ACCOUNT_AND_SESSION,
                    None, lambda case: nologin(case, closed), True),
        "expired-account": ("@include common-auth\n" + ACCOUNT_AND_SESSION, ["chage", "-E", "0"],
                            expired("expired-account", ["account has expired", "may not log in"]), False),
        "expired-password": ("@include common-auth\n" + ACCOUNT_AND_SESSION, ["chage", "-d", "0"],
                             expired("expired-password", ["password has expired", "text console"]), False),
        "slow-escape": ("@include common-auth\n" f"account required pam_exec.so {slow}\n" + ACCOUNT_AND_SESSION,
                        None, escape_while_slow, True),
    }


def run(glimgate_binary, name, keep_dir):
    with harness.TestAccount() as account, harness.Workspace() as workspace:
        stack, state, act, logs_in = cases(workspace)[name]
        if state:
            subprocess.run([*state, account.name], check=True)
        glimgate = workspace.executable(glimgate_binary, "glimgate")
        marker_dir = workspace.directory("marker", owner=account.name, mode=0o755)
        marker = os.path.join(marker_dir, "session")
        sessions = workspace.directory("sessions", owner="root", mode=0o755)
        session = workspace.file("session.sh", SESSION_SCRIPT.format(marker=marker), mode=0o755)
        workspace.file("sessions/e2e-desktop.desktop", f"[Desktop Entry]\nName=End-to-end desktop\nExec={session}\n")
        greeter = SwayGreeter(workspace, glimgate, f'[sessions]\nwayland_dirs = ["{sessions}"]\nxsessions_dirs = []\n'
                                                   f'default = "e2e-desktop"\n\n[user]\nname = "{account.name}"\n')
        case = Case(workspace, account, greeter)
        with harness.PamService("#%PAM-1.0\n" + stack), harness.GreetdRun(workspace, greeter.command) as greetd:
            try:
                act(case)
                if logs_in and not harness.wait_for_file(marker, STEP_LIMIT):
                    case.findings.append("the session command did not run")
            except Failure as failure:
                case.findings.append(str(failure))
            if keep_dir:
                for picture in os.listdir(greeter.runtime):
                    if picture.endswith(".png") and not picture.endswith(".grey.png"):
                        shutil.copy(os.path.join(greeter.runtime, picture), os.path.join(keep_dir, f"pam-{name}-{picture}"))
            report = greeter.report(greetd)
        log = greeter.text()
        case.check(account.password not in log, "a password appears in the log")
        print(f"{name}: glimgate asked greetd {greeter.requests()}")
        for reading in case.readings:
            print(f"{name}: {reading}")
        for finding in case.findings:
            print(f"FAIL {name}: {finding}")
        if case.findings:
            print(report)
        return not case.findings


def main():
    harness.skip_if_impossible("PAM stacks end to end")
    for tool in ("sway", "wtype", "grim", "runuser", "convert", "tesseract", "chage"):
        if shutil.which(tool) is None:
            print(f"SKIPPED PAM stacks end to end: {tool} is not installed")
            sys.exit(harness.SKIPPED)
    glimgate_binary = sys.argv[1]
    with harness.Workspace() as probe:
        names = sys.argv[3:] or list(cases(probe))
    keep_dir = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(glimgate_binary))), "meson-logs")
    os.makedirs(keep_dir, exist_ok=True)
    results = [run(glimgate_binary, name, keep_dir) for name in names]
    if not all(results):
        sys.exit(1)
    print("PASS: every PAM stack's texts stayed on the card, nothing was asked of greetd without the person")


if __name__ == "__main__":
    main()
