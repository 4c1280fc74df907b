#!/usr/bin/env python3
"""The greeter process against a scripted greetd on a real socket that misbehaves once.

Each case answers the greeter's first create_session with a fault, then behaves. The greeter
must stay up, keep its CPU use low over a window while it shows the failure, bound its peak
memory, and ask greetd nothing more until someone types (only a greetd it cannot reach at all
is asked again by itself, paced). Then it logs in normally: the password typed into its window
begins the next attempt, is accepted, and a start_session arrives.

Usage: fault_matrix.py GREETER [CASE...]
"""

import json
import os
import socket
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from greetd_wire import LENGTH, frame, read_frame  # noqa: E402  (found through the path above)

GREETER = sys.argv.pop(1)
CPU_WINDOW = 2.0
# CPU is measured while the failure is shown on a resting card: after its entrance and its one
# breath (without a GPU, over ~6.5 s after the window shows).
CARD_RESTS_AFTER = 9.0
# Share of one core while the failure is shown. The resting card needs ~1-2% on an idle machine;
# the bound leaves room for a loaded one (a slow X server) and still catches a hot loop or an
# animation that never rests, which cost 20-80%.
CPU_LIMIT = 0.10
# AddressSanitizer makes every frame cost two to three times as much; a hot loop still costs more.
if "libasan" in subprocess.run(["ldd", GREETER], capture_output=True, text=True).stdout:
    CPU_LIMIT = 0.30
# After a refusal or a broken answer the greeter waits for the person: the one create_session that met
# the fault is all greetd sees until someone types.
REFUSED_ASKS_LIMIT = 1
PEAK_MEMORY_LIMIT_KB = 600 * 1024
STEP_LIMIT = 20.0
# A greeter starting on a busy machine: only a failure waits this long.
WINDOW_LIMIT = 90.0
DISPLAY_REFUSED = "display refused (Xvfb under load); not a verdict"

PROMPT = json.dumps({"type": "auth_message", "auth_message_type": "secret", "auth_message": "Password:"})
SUCCESS = json.dumps({"type": "success"})


def error(description):
    return json.dumps({"type": "error", "error_type": "error", "description": description})


# name -> (bytes sent instead of the first prompt, whether the fake then hangs up).
# A case named "... always" meets every create_session with the fault until the CPU window has passed.
CASES = {
    "closes mid-frame": (frame(PROMPT)[:20], True),
    "half a length": (b"\x10\x00", True),
    "4 GiB length": (b"\xff\xff\xff\xff", False),
    "just over the limit": (LENGTH.pack(1024 * 1024 + 1), False),
    "garbage": (frame("garbage{"), False),
    "array": (frame("[1, 2]"), False),
    "string": (frame('"success"'), False),
    "unknown type": (frame('{"type":"bogus"}'), False),
    "empty payload": (frame(""), False),
    "invalid UTF-8": (frame(b'{"type":"error","error_type":"error","description":"\xff\xfe"}'), False),
    "control and bidi characters": (frame(error("a\x01b\u202ec\td\u0000e")), False),
    "100 KB text": (frame(error("x" * 100_000)), False),
    "number overflow": (frame('{"type":"success","x":1e400}'), False),
    "prompt then an extra frame": (frame(PROMPT) + frame(SUCCESS), False),
    "prompt then an unknown frame": (frame(PROMPT) + frame('{"type":"bogus"}'), False),
    "prompt byte by byte": ("bytewise", False),
    # No greetd yet: the card waits (resting, not spinning) and logs in once greetd listens.
    "unreachable at first": ("unreachable", False),
    # greetd refusing the account itself: the screen must pace asking again, never loop.
    "create_session refused": (frame(error("pam_acct_mgmt: account locked")), False),
    "create_session refused always": (frame(error("pam_acct_mgmt: account locked")), False),
}


class ScriptedGreetd:
    """Serves connections one after another; the first create_session meets the fault."""

    def __init__(self, path, fault, always):
        self.fault = fault
        self.always = always
        self.requests = []
        self.lock = threading.Lock()
        self.faulted = threading.Event()
        self.faulting = True
        self.prompted_after_fault = threading.Event()
        self.started = threading.Event()
        self.path = path
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.listener.bind(path)
        self.listener.listen(8)
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def serve(self):
        while True:
            try:
                connection, _ = self.listener.accept()
            except OSError:
                return
            with connection:
                try:
                    self.serve_connection(connection)
                except OSError:
                    pass  # the greeter closed first; serve the next connection

    def serve_connection(self, connection):
        while True:
            body = read_frame(connection)
            if body is None:
                return
            request = json.loads(body)
            with self.lock:
                self.requests.append(request)
            kind = request.get("type")
            if kind == "create_session" and self.faulting:
                self.faulted.set()
                self.faulting = self.always
                answer, hang_up = self.fault
                if answer == "bytewise":
                    for byte in frame(PROMPT):
                        connection.sendall(bytes([byte]))
                        time.sleep(0.002)
                    self.prompted_after_fault.set()
                    continue
                connection.sendall(answer)
                if answer.startswith(frame(PROMPT)):
                    self.prompted_after_fault.set()
                if hang_up:
                    return
                continue
            if kind == "create_session":
                connection.sendall(frame(PROMPT))
                self.prompted_after_fault.set()
            elif kind == "post_auth_message_response":
                right = request.get("response") == "right"
                connection.sendall(frame(SUCCESS if right else error("pam_authenticate: AUTH_ERR")))
            elif kind == "start_session":
                self.started.set()
                connection.sendall(frame(SUCCESS))
            else:
                connection.sendall(frame(SUCCESS))

    def close(self):
        self.listener.close()
        os.unlink(self.path)  # a case run again after the display refused the greeter binds the same path


def cpu_seconds(pid):
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def peak_memory_kb(pid):
    for line in open(f"/proc/{pid}/status"):
        if line.startswith("VmHWM:"):
            return int(line.split()[1])
    return 0


def window_of(pid):
    deadline = time.monotonic() + WINDOW_LIMIT
    while time.monotonic() < deadline:
        found = subprocess.run(["xdotool", "search", "--pid", str(pid), "--name", "^glimgate$"],
                               capture_output=True, text=True).stdout.split()
        if found:
            return found[0]
        time.sleep(0.05)
    return None


def run_case(name, fault, workdir):
    """A list of what did not hold; empty when the case held."""
    problems = []
    sock = os.path.join(workdir, f"greetd-{abs(hash(name))}.sock")
    unreachable = fault[0] == "unreachable"
    greetd = None if unreachable else ScriptedGreetd(sock, fault, name.endswith(" always"))
    env = {k: v for k, v in os.environ.items() if not k.startswith(("GLIMGATE_", "WAYLAND_"))}
    env.update({"GREETD_SOCK": sock, "GLIMGATE_CONFIG": os.path.join(workdir, "glimgate.toml"),
                "XDG_RUNTIME_DIR": workdir, "GSK_RENDERER": "cairo", "GLIMGATE_LOG": "debug", "NO_COLOR": "1"})
    log = tempfile.TemporaryFile()
    greeter = subprocess.Popen([GREETER], env=env, stdout=log, stderr=subprocess.STDOUT)
    try:
        window = window_of(greeter.pid)
        shown_at = time.monotonic()
        if window is None:
            if greeter.poll() is not None:
                log.seek(0)
                if b"failed to initialise GTK" in log.read():
                    return [DISPLAY_REFUSED]
            return ["no window"]
        if greetd and not greetd.faulted.wait(STEP_LIMIT):
            return ["the greeter never asked greetd"]
        time.sleep(max(0.5, shown_at + CARD_RESTS_AFTER - time.monotonic()))  # the failure is shown, the card rests
        before = cpu_seconds(greeter.pid)
        time.sleep(CPU_WINDOW)
        if greeter.poll() is not None:
            return [f"ended on its own with status {greeter.returncode}"]
        share = (cpu_seconds(greeter.pid) - before) / CPU_WINDOW
        print(f"{name}: {share:.0%} of a core over {CPU_WINDOW:.0f} s, peak memory {peak_memory_kb(greeter.pid) // 1024} MiB")
        if share > CPU_LIMIT:
            problems.append(f"{share:.0%} of a core while showing the failure")
        if unreachable:
            greetd = ScriptedGreetd(sock, fault, False)
        with greetd.lock:
            asked = sum(1 for r in greetd.requests if r.get("type") == "create_session")
        greetd.faulting = False
        if unreachable:
            if not greetd.prompted_after_fault.wait(STEP_LIMIT):
                problems.append("greetd was not asked again once it listened")
                return problems
        elif asked > REFUSED_ASKS_LIMIT:
            problems.append(f"{asked} create_session requests within {time.monotonic() - shown_at:.1f} s "
                            "with nobody at the keyboard")
        # A stale frame left in the stream may cost the first answer (shown as an error); a person then
        # types the password again at the next question, so a second attempt is allowed.
        for attempt in range(2):
            greetd.prompted_after_fault.clear()
            time.sleep(0.3)
            # No window manager on the test display: focus the window directly. Synthetic (sent) key
            # events are ignored by GTK; XTEST input goes to the focused window.
            subprocess.run(["xdotool", "windowfocus", "--sync", window], capture_output=True)
            subprocess.run(["xdotool", "mousemove", "--window", window, "0", "0"], capture_output=True)
            subprocess.run(["xdotool", "type", "--delay", "30", "right"], capture_output=True)
            subprocess.run(["xdotool", "key", "Return"], capture_output=True)
            deadline = time.monotonic() + STEP_LIMIT
            while time.monotonic() < deadline and not greetd.started.is_set():
                if greetd.prompted_after_fault.wait(0.1):
                    break
            if greetd.started.wait(0.5):
                break
        if not greetd.started.is_set():
            problems.append("no login afterwards (no start_session)")
        memory = peak_memory_kb(greeter.pid) if greeter.poll() is None else 0
        if memory > PEAK_MEMORY_LIMIT_KB:
            problems.append(f"peak memory {memory // 1024} MiB")
    finally:
        if greeter.poll() is None:
            greeter.terminate()
        try:
            greeter.wait(timeout=10)
        except subprocess.TimeoutExpired:
            greeter.kill()
            greeter.wait()
        log.seek(0)
        text = log.read().decode(errors="replace")
        if problems:
            print(f"--- greeter log for {name} (last lines) ---\n" + "\n".join(text.splitlines()[-15:]))
        if greetd:
            greetd.close()
            with greetd.lock:
                creates = sum(1 for r in greetd.requests if r.get("type") == "create_session")
            print(f"{name}: {creates} create_session requests; " + " ".join(r.get("type", "?") for r in greetd.requests))
    return problems


def main():
    chosen = sys.argv[1:] or list(CASES)
    failures = 0
    with tempfile.TemporaryDirectory() as workdir:
        sessions = os.path.join(workdir, "sessions")
        os.mkdir(sessions)
        with open(os.path.join(sessions, "test.desktop"), "w") as f:
            f.write("[Desktop Entry]\nName=Test\nExec=true\n")
        with open(os.path.join(workdir, "glimgate.toml"), "w") as f:
            f.write(f'[user]\nname = "alice"\n[sessions]\nwayland_dirs = ["{sessions}"]\n'
                    f'xsessions_dirs = []\ndefault = "test"\n')
        for name in chosen:
            fault = CASES[name]
            problems = run_case(name, fault, workdir)
            for _ in range(2):
                if problems != [DISPLAY_REFUSED]:
                    break
                problems = run_case(name, fault, workdir)
            if problems:
                failures += 1
                print(f"FAIL   {name}: {'; '.join(problems)}")
            else:
                print(f"ok     {name}")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
