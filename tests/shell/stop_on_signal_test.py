#!/usr/bin/env python3
"""The greeter stopped by SIGTERM, SIGINT or SIGHUP against a stand-in greetd on a real socket:
greetd's session is cancelled on the wire before the greeter goes, also while greetd is still
working on a request, and the exit status says which signal stopped it. A greetd that never
answers holds the greeter only a bounded time."""

import json
import os
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from greetd_wire import frame, read_frame  # noqa: E402  (found through the path above)

GREETER = sys.argv.pop(1)
STEP_LIMIT = 90.0  # a greeter starting on a busy machine: only a failure waits this long
# The greeter waits up to 2 s for the worker; process teardown and a loaded machine add to it.
EXIT_LIMIT = 6.0
PROMPT = {"type": "auth_message", "auth_message_type": "secret", "auth_message": "Password:"}


class StandInGreetd:
    """Answers create_session with a password question after `delay` seconds (never when None) and
    everything else with success; records each request and the connection's end, in order."""

    def __init__(self, path, delay):
        self.delay = delay
        self.events = []
        self.lock = threading.Lock()
        self.asked = threading.Event()
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.listener.bind(path)
        self.listener.listen(4)
        threading.Thread(target=self.serve, daemon=True).start()

    def note(self, event):
        with self.lock:
            self.events.append(event)

    def serve(self):
        while True:
            try:
                connection, _ = self.listener.accept()
            except OSError:
                return
            with connection:
                try:
                    while (body := read_frame(connection)) is not None:
                        kind = json.loads(body).get("type")
                        self.note(kind)
                        if kind == "create_session":
                            self.asked.set()
                            if self.delay is None:
                                continue
                            time.sleep(self.delay)
                            connection.sendall(frame(PROMPT))
                        else:
                            connection.sendall(frame({"type": "success"}))
                except OSError:
                    pass
                self.note("closed")

    def close(self):
        self.listener.close()


class StopOnSignal(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        sessions = os.path.join(self.dir.name, "sessions")
        os.mkdir(sessions)
        with open(os.path.join(sessions, "test.desktop"), "w") as f:
            f.write("[Desktop Entry]\nName=Test\nExec=true\n")
        with open(os.path.join(self.dir.name, "glimgate.toml"), "w") as f:
            f.write(f'[user]\nname = "alice"\n[sessions]\nwayland_dirs = ["{sessions}"]\n'
                    f'xsessions_dirs = []\ndefault = "test"\n')

    def run_case(self, sig, delay, signal_after):
        sock = os.path.join(self.dir.name, f"greetd-{sig}-{delay}.sock")
        greetd = StandInGreetd(sock, delay)
        self.addCleanup(greetd.close)
        env = {k: v for k, v in os.environ.items() if not k.startswith(("GLIMGATE_", "WAYLAND_"))}
        env.update({"GREETD_SOCK": sock, "GLIMGATE_CONFIG": os.path.join(self.dir.name, "glimgate.toml"),
                    "XDG_RUNTIME_DIR": self.dir.name, "GSK_RENDERER": "cairo", "NO_COLOR": "1"})
        log = tempfile.TemporaryFile()
        greeter = subprocess.Popen([GREETER], env=env, stdout=log, stderr=subprocess.STDOUT)
        try:
            self.assertTrue(greetd.asked.wait(STEP_LIMIT), "the greeter never asked greetd")
            time.sleep(signal_after)
            greeter.send_signal(sig)
            sent = time.monotonic()
            status = greeter.wait(timeout=EXIT_LIMIT + STEP_LIMIT)
            took = time.monotonic() - sent
        finally:
            if greeter.poll() is None:
                greeter.kill()
                greeter.wait()
        time.sleep(0.2)  # the stand-in notes the closed connection
        with greetd.lock:
            events = list(greetd.events)
        log.seek(0)
        print(f"{signal.Signals(sig).name}, greetd answering after {delay} s: status {status}, "
              f"gone {took:.2f} s after the signal; wire: {' '.join(events)}")
        return status, took, events, log.read().decode(errors="replace")

    def test_each_signal_cancels_the_conversation_first(self):
        cases = [
            # signal, greetd's delay before its question, signal sent this long after create_session
            (signal.SIGTERM, 0.0, 1.0),  # at the password question
            (signal.SIGINT, 0.0, 1.0),
            (signal.SIGHUP, 0.0, 1.0),
            (signal.SIGTERM, 1.0, 0.3),  # while greetd still works on create_session
        ]
        for sig, delay, after in cases:
            with self.subTest(signal=signal.Signals(sig).name, greetd_busy=delay > 0):
                status, took, events, log = self.run_case(sig, delay, after)
                self.assertEqual(status, 128 + sig, log[-2000:])
                self.assertIn("cancel_session", events)
                self.assertLess(events.index("create_session"), events.index("cancel_session"))
                self.assertLess(events.index("cancel_session"), events.index("closed"),
                                "the greeter closed the connection before cancelling")
                self.assertLess(took, EXIT_LIMIT)

    def test_a_silent_greetd_holds_the_greeter_only_briefly(self):
        status, took, events, log = self.run_case(signal.SIGTERM, None, 0.5)
        self.assertEqual(status, 128 + signal.SIGTERM, log[-2000:])
        self.assertLess(took, EXIT_LIMIT)


if __name__ == "__main__":
    unittest.main()
