"""Running the real greetd daemon for end-to-end tests.

Pieces, each usable alone:
- skip_reason(): why greetd cannot be run here (not root, greetd or a VT missing), or None.
- TestAccount: a throwaway login account with a random password, removed afterwards.
- Workspace: a temporary directory others can traverse, with helpers to place files
  owned by a given account (greetd runs the greeter and the session as other users).
- GreetdRun: writes a greetd configuration for a free virtual terminal, starts greetd
  as root, remembers its pid and stops it (and what it started) by pid, never by name.
- wait_for_file(): polls for a result file with a time limit.
- processes_of(): the processes an account runs that started after a given moment.
- PamService: a PAM stack of the test's own in place of greetd's, the original put back
  whatever happens (an interrupted run's leftover is put back on the next start).

Tests exit with SKIPPED (77) when skip_reason() returns a reason, after printing it.
"""

import contextlib
import fcntl
import grp
import os
import pwd
import re
import secrets
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIPPED = 77
GREETD = "/usr/sbin/greetd"
GREETER_USER = "_greetd"

_VT_OPENQRY = 0x5600
_VT_ACTIVATE = 0x5606
_VT_WAITACTIVE = 0x5607


FIRST_FRAME = re.compile(r"first frame painted ([0-9.]+) ms after start")
# With Xwayland installed the compositor names an X display, and one attempt of GLib to start a
# session bus through it stalls the greeter for about 3 s. A start within this bound made none: it
# tells the two apart, it measures no speed.
FIRST_FRAME_BOUND_MS = 2500.0


def skip_reason():
    """Why the real daemon cannot run here, or None when it can."""
    if os.geteuid() != 0:
        return "needs root to run greetd, create an account and use a virtual terminal"
    if not os.access(GREETD, os.X_OK):
        return f"greetd is not installed ({GREETD} missing; tools/install-deps.sh installs it)"
    try:
        pwd.getpwnam(GREETER_USER)
    except KeyError:
        return f"the greeter account {GREETER_USER} does not exist"
    if not os.path.exists("/dev/tty0"):
        return "no virtual terminals (/dev/tty0 missing)"
    try:
        free_vt()
    except OSError as error:
        return f"no free virtual terminal ({error})"
    return None


def skip_if_impossible(what):
    reason = skip_reason()
    if reason:
        print(f"SKIPPED {what}: {reason}", flush=True)
        sys.exit(SKIPPED)
    # A run killed mid-test (SIGKILL, a machine stopped) left its PAM stack in place; every test
    # after it would otherwise meet that stack instead of greetd's own.
    PamService.put_back_left_over()


def wait_for_file(path, timeout, interval=0.1):
    """True once `path` exists; False when `timeout` seconds pass first."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if os.path.exists(path):
            return True
        time.sleep(interval)
    return os.path.exists(path)


def random_password():
    return "Gg-" + secrets.token_urlsafe(18)


class TestAccount:
    """A login account for one test run, with a random password.

    The name is marked in the account's comment field; an account of that name left
    over from an interrupted run is replaced only when it carries the mark."""

    MARK = "glimgate end-to-end test account"

    def __init__(self, name="glimgate-e2e"):
        self.name = name
        self.password = random_password()
        self.uid = None
        self.home = None

    def __enter__(self):
        try:
            existing = pwd.getpwnam(self.name)
            if existing.pw_gecos != self.MARK:
                raise RuntimeError(f"account {self.name} exists and is not a test account")
            # Made anew: a killed run may have left it expired or locked.
            self._remove()
        except KeyError:
            pass
        subprocess.run(["useradd", "--create-home", "--shell", "/bin/sh", "--comment", self.MARK, self.name],
                       check=True)
        subprocess.run(["chpasswd"], input=f"{self.name}:{self.password}\n", text=True, check=True)
        entry = pwd.getpwnam(self.name)
        self.uid, self.home = entry.pw_uid, entry.pw_dir
        return self

    def __exit__(self, *exc):
        self._remove()
        return False

    def _remove(self):
        subprocess.run(["userdel", "--remove", "--force", self.name],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)


class Workspace:
    """A temporary directory under /tmp that every account may traverse (0755)."""

    def __init__(self, prefix="glimgate-e2e-"):
        self.path = tempfile.mkdtemp(prefix=prefix, dir="/tmp")
        os.chmod(self.path, 0o755)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        shutil.rmtree(self.path, ignore_errors=True)
        return False

    def join(self, *parts):
        return os.path.join(self.path, *parts)

    def directory(self, name, owner, mode=0o700):
        """A subdirectory owned by `owner` (an account name)."""
        path = self.join(name)
        os.makedirs(path, exist_ok=True)
        _give(path, owner, mode)
        return path

    def file(self, name, text, owner="root", mode=0o644):
        path = self.join(name)
        with open(path, "w", encoding="utf-8") as out:
            out.write(text)
        _give(path, owner, mode)
        return path

    def executable(self, source, name=None):
        """A copy of `source` that every account may run; the original may sit in a
        directory other accounts cannot enter."""
        path = self.join(name or os.path.basename(source))
        shutil.copyfile(source, path)
        os.chmod(path, 0o755)
        return path


def _give(path, owner, mode):
    entry = pwd.getpwnam(owner)
    os.chown(path, entry.pw_uid, entry.pw_gid)
    os.chmod(path, mode)


def free_vt():
    """The number of the first virtual terminal nobody has open."""
    with open("/dev/tty0", "rb", buffering=0) as console:
        number = bytearray(4)
        fcntl.ioctl(console, _VT_OPENQRY, number)
        return int.from_bytes(number, sys.byteorder)


def active_vt():
    with open("/sys/class/tty/tty0/active", encoding="ascii") as active:
        name = active.read().strip()
    return int(name[3:]) if name.startswith("tty") and name[3:].isdigit() else None


def activate_vt(number):
    with contextlib.suppress(OSError), open("/dev/tty0", "rb", buffering=0) as console:
        fcntl.ioctl(console, _VT_ACTIVATE, number)


def _toml_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def _children_of(pid):
    """Every live descendant of `pid`, as (pid, start time) pairs."""
    parents = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", encoding="ascii", errors="replace") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
            parents[int(entry)] = (int(fields[1]), fields[19])
        except (OSError, IndexError, ValueError):
            continue
    found, frontier = [], [pid]
    while frontier:
        parent = frontier.pop()
        for child, (ppid, started) in parents.items():
            if ppid == parent:
                found.append((child, started))
                frontier.append(child)
    return found


def _start_ticks(pid):
    with open(f"/proc/{pid}/stat", encoding="ascii", errors="replace") as stat:
        return int(stat.read().rsplit(")", 1)[1].split()[19])


def processes_of(user, since_ticks):
    """The live processes of account `user` started at or after `since_ticks` (clock ticks since
    boot, as in /proc/PID/stat), as "pid name" texts: what a run left behind."""
    uid = pwd.getpwnam(user).pw_uid
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            if os.stat(f"/proc/{entry}").st_uid != uid or _start_ticks(entry) < since_ticks:
                continue
            with open(f"/proc/{entry}/cmdline", "rb") as cmdline:
                command = cmdline.read().replace(b"\0", b" ").decode(errors="replace").strip()
            found.append(f"{entry} {command}")
        except (OSError, IndexError, ValueError):
            continue
    return found


def stop_processes(listed):
    """Ends what processes_of() listed, by pid and only while each pid is still that process."""
    pids = []
    for text in listed:
        pid = int(text.split()[0])
        with contextlib.suppress(OSError, IndexError, ValueError):
            pids.append((pid, str(_start_ticks(pid))))
    _signal_and_wait(pids, 1.0)


def home_writable_by(user):
    """Whether `user` may write to its own home folder."""
    home = pwd.getpwnam(user).pw_dir
    return subprocess.run(["runuser", "-u", user, "--", "test", "-w", home], check=False).returncode == 0


def _same_process(pid, started):
    try:
        with open(f"/proc/{pid}/stat", encoding="ascii", errors="replace") as stat:
            return stat.read().rsplit(")", 1)[1].split()[19] == started
    except (OSError, IndexError):
        return False


def _signal_and_wait(pids_with_start, timeout):
    """SIGTERM, then SIGKILL for what is still there after `timeout` seconds."""
    for sig, wait in ((signal.SIGTERM, timeout), (signal.SIGKILL, 2.0)):
        alive = [(pid, started) for pid, started in pids_with_start if _same_process(pid, started)]
        for pid, _ in alive:
            with contextlib.suppress(ProcessLookupError):
                os.kill(pid, sig)
        deadline = time.monotonic() + wait
        while alive and time.monotonic() < deadline:
            time.sleep(0.05)
            alive = [(pid, started) for pid, started in alive if _same_process(pid, started)]
        if not alive:
            return


class PamService:
    """/etc/pam.d/NAME replaced by `stack` for the life of the context.

    The original is first copied beside it; leaving the context, a signal that ends the test, or the
    next run after a run that was killed puts it back."""

    MARK = "# glimgate end-to-end test stack; the next test run puts the original back\n"

    def __init__(self, stack, name="greetd"):
        self.path = f"/etc/pam.d/{name}"
        self.saved = self.path + ".glimgate-e2e-saved"
        self.stack = stack
        self._previous_handlers = {}

    def __enter__(self):
        self.restore()
        shutil.copy2(self.path, self.saved)
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            self._previous_handlers[sig] = signal.signal(sig, self._on_signal)
        with open(self.path + ".part", "w", encoding="ascii") as out:
            out.write(self.stack.rstrip("\n") + "\n" + self.MARK)
        os.chmod(self.path + ".part", 0o644)
        os.replace(self.path + ".part", self.path)
        return self

    def __exit__(self, *exc):
        self.restore()
        for sig, handler in self._previous_handlers.items():
            signal.signal(sig, handler)
        return False

    def restore(self):
        if os.path.exists(self.saved):
            os.replace(self.saved, self.path)

    @classmethod
    def put_back_left_over(cls, name="greetd"):
        service = cls("", name)
        service.restore()
        if service._holds_test_stack():
            # The saved original is gone too (a copied disk, a hand-made mess): the package has it.
            print(f"{service.path} still held a test stack; reinstalling it from its package", flush=True)
            owner = subprocess.run(["dpkg-query", "-S", service.path], capture_output=True, text=True,
                                   check=True).stdout.split(":")[0]
            os.remove(service.path)
            subprocess.run(["apt-get", "install", "--reinstall", "-y", "-q", "-o", "Dpkg::Options::=--force-confmiss",
                            owner], check=True, stdout=subprocess.DEVNULL,
                           env={**os.environ, "DEBIAN_FRONTEND": "noninteractive"})

    def _holds_test_stack(self):
        try:
            with open(self.path, encoding="ascii", errors="replace") as current:
                return self.MARK in current.read()
        except FileNotFoundError:
            return False

    def _on_signal(self, number, _frame):
        self.restore()
        raise SystemExit(128 + number)


class GreetdRun:
    """greetd on a free virtual terminal with `command` as its greeter, run as `user`.

    Use as a context manager; leaving it stops greetd and everything it started, and
    switches the console back to the terminal that was active before."""

    def __init__(self, workspace, command, user=GREETER_USER, vt=None):
        self.workspace = workspace
        self.command = command
        self.user = user
        self.vt = vt
        self.process = None
        self.log_path = workspace.join("greetd.log")
        self.config_path = workspace.join("greetd.toml")
        self._previous_vt = None
        self._log = None
        self.started_ticks = None  # greetd's start, in clock ticks since boot

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    def start(self):
        self._previous_vt = active_vt()
        if self.vt is None:
            self.vt = free_vt()
        # The runfile marks "greetd already ran since boot"; it belongs in the workspace.
        self.workspace.file("greetd.toml",
                            "[general]\n"
                            f"runfile = {_toml_string(self.workspace.join('greetd.run'))}\n\n"
                            "[terminal]\n"
                            f"vt = {self.vt}\n\n"
                            "[default_session]\n"
                            f"command = {_toml_string(self.command)}\n"
                            f"user = {_toml_string(self.user)}\n")
        self._log = open(self.log_path, "wb")
        self.process = subprocess.Popen([GREETD, "--config", self.config_path], stdin=subprocess.DEVNULL,
                                        stdout=self._log, stderr=subprocess.STDOUT, start_new_session=True)
        with contextlib.suppress(OSError, IndexError, ValueError):
            self.started_ticks = _start_ticks(self.process.pid)

    def running(self):
        return self.process is not None and self.process.poll() is None

    def stop(self, timeout=3.0):
        if self.process is None:
            return
        pid = self.process.pid
        started = None
        with contextlib.suppress(OSError, IndexError):
            with open(f"/proc/{pid}/stat", encoding="ascii", errors="replace") as stat:
                started = stat.read().rsplit(")", 1)[1].split()[19]
        descendants = _children_of(pid)
        if started is not None:
            # greetd may ignore SIGTERM while it has children; it is killed after the time-out.
            _signal_and_wait([(pid, started)], timeout)
        with contextlib.suppress(subprocess.TimeoutExpired):
            self.process.wait(timeout=2.0)
        # Whatever greetd started and left behind, by the pids seen while it ran.
        _signal_and_wait(descendants + _children_of(pid), 1.0)
        self.process = None
        if self._log:
            self._log.close()
            self._log = None
        if self._previous_vt is not None:
            activate_vt(self._previous_vt)

    def log(self):
        try:
            with open(self.log_path, encoding="utf-8", errors="replace") as log:
                return log.read()
        except OSError:
            return ""
