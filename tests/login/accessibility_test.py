#!/usr/bin/env python3
"""What a screen reader hears: the card's widgets read through the accessibility bus (at-spi) carry
meaningful names, and none is announced by its type name."""

import os
import re
import subprocess
import sys
import tempfile
import time
import unittest

SKIP = 77
try:
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi, GLib
except (ImportError, ValueError):
    # The bindings come with Debian's python3; another interpreter first on PATH lacks them.
    if os.path.exists("/usr/bin/python3") and os.path.realpath(sys.executable) != os.path.realpath("/usr/bin/python3"):
        os.execv("/usr/bin/python3", ["/usr/bin/python3", *sys.argv])
    print("no at-spi bindings (python3-gi, gir1.2-atspi-2.0)", file=sys.stderr)
    sys.exit(SKIP)

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from conversation_greetd import ConversationGreetd
from screen_support import DISPLAY_FAILURE, STATE_LIMIT, keys_to_window, start_demo_greetd

GREETER = sys.argv.pop(1)
TYPE_NAME = re.compile(r"gtkmm__|^Gtk[A-Z]|^Gdk[A-Z]")
CLOCK = re.compile(r"^\d{1,2}:\d{2}")
# The parts GTK builds inside a drop-down for the chosen item and its list: not the card's widgets.
DROP_DOWN_PARTS = {"GtkStackPage", "GtkListItemWidget"}
ENTRY_ROLES = ("password text", "text", "entry")
NOTICE = "You have 2 tries left"


def accessibility_bus_reachable():
    """Whether the session bus can hand out the accessibility bus's address, and a client can
    register on it. at-spi ends a client that cannot register (a fatal error, not an exception),
    and on a busy machine the bus and its registry may still be starting: a child process tries,
    a few times, before this process touches at-spi itself."""
    result = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                             "org.a11y.Bus.GetAddress"], capture_output=True, text=True, timeout=60)
    if result.returncode != 0 or "unix:" not in result.stdout:
        return False
    probe = ("import gi; gi.require_version('Atspi', '2.0'); from gi.repository import Atspi; "
             "Atspi.get_desktop(0).get_child_count()")
    for _ in range(5):
        try:
            if subprocess.run([sys.executable, "-c", probe], capture_output=True, timeout=90).returncode == 0:
                return True
        except subprocess.TimeoutExpired:
            pass
    return False


def walk(node, depth=0):
    """(role name, accessible name) of the node and everything below it."""
    if node is None or depth > 40:
        return
    try:
        yield node.get_role_name(), node.get_name() or ""
        count = node.get_child_count()
    except gi.repository.GLib.Error:
        return  # the widget went away while it was read
    for i in range(count):
        try:
            child = node.get_child_at_index(i)
        except gi.repository.GLib.Error:
            continue
        yield from walk(child, depth + 1)


class AccessibilityTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        sessions = os.path.join(self.dir.name, "sessions")
        os.mkdir(sessions)
        for name in ("Alpha", "Beta"):
            with open(os.path.join(sessions, name + ".desktop"), "w") as f:
                f.write(f"[Desktop Entry]\nName={name}\nExec=true\nType=Application\n")
        self.config = os.path.join(self.dir.name, "glimgate.toml")
        with open(self.config, "w") as f:
            f.write(f'[sessions]\nwayland_dirs = ["{sessions}"]\nxsessions_dirs = []\n\n[user]\nname = "demo"\n\n'
                    '[background]\nmode = "color"\nken_burns = false\n')
        self.env = {k: v for k, v in os.environ.items()
                    if not k.startswith(("GLIMGATE_", "NO_COLOR", "WAYLAND_", "GTK_A11Y"))}
        self.env.update({"XDG_RUNTIME_DIR": self.dir.name, "GLIMGATE_CONFIG": self.config, "GSK_RENDERER": "cairo",
                         "HOME": self.dir.name, "XDG_CONFIG_HOME": self.dir.name, "NO_AT_BRIDGE": "0"})

    def start_greeter(self, socket_path):
        for _ in range(3):
            err = tempfile.TemporaryFile()
            process = subprocess.Popen([GREETER], env=dict(self.env, GREETD_SOCK=socket_path),
                                       stdout=subprocess.DEVNULL, stderr=err)
            self.addCleanup(err.close)
            application = self.wait_for_application(process)
            if application is not None:
                self.addCleanup(process.wait, timeout=10)
                self.addCleanup(process.terminate)
                return process, application
            err.seek(0)
            text = err.read().decode(errors="replace")
            if process.poll() is None:
                process.terminate()
                process.wait(timeout=10)
                self.fail(f"glimgate never appeared on the accessibility bus; stderr: {text}")
            if DISPLAY_FAILURE not in text:
                self.fail(f"glimgate ended with status {process.returncode}: {text}")
        self.fail("the X server refused the greeter's connection three times")

    @staticmethod
    def wait_for_application(process, timeout=STATE_LIMIT):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline and process.poll() is None:
            desktop = Atspi.get_desktop(0)
            # Asks the registry each time: the list kept here is brought up to date only by signals,
            # which this loop does not wait for, so a busy machine could leave the greeter out of it.
            desktop.clear_cache()
            for i in range(desktop.get_child_count()):
                application = desktop.get_child_at_index(i)
                try:
                    if application is not None and application.get_process_id() == process.pid:
                        return application
                except gi.repository.GLib.Error:
                    continue
            time.sleep(0.1)
        return None

    def nodes_until(self, application, process, predicate, timeout=STATE_LIMIT):
        """The tree's (role, name) pairs once predicate(pairs) holds, or the last ones read."""
        deadline = time.monotonic() + timeout
        while True:
            nodes = list(walk(application))
            if predicate(nodes) or time.monotonic() > deadline:
                return nodes
            self.assertIsNone(process.poll(), "glimgate ended")
            time.sleep(0.1)

    def assert_card_named(self, nodes, status):
        listing = "\n".join(f"{role}: {name!r}" for role, name in nodes)
        names_of = lambda *roles: [name for role, name in nodes if role in roles]
        for role, name in nodes:
            if name in DROP_DOWN_PARTS:
                continue
            self.assertNotRegex(name, TYPE_NAME, f"a {role} is named after its type:\n{listing}")
            self.assertNotRegex(name, r"^(.+) \1$", f"a {role}'s name is said twice:\n{listing}")
        self.assertTrue(any(name.startswith(("Password", "Username")) for name in names_of(*ENTRY_ROLES)),
                        f"no named entry:\n{listing}")
        # The pickers say what is chosen, not only what they choose.
        self.assertTrue(any(re.fullmatch(r"Session: (Alpha|Beta)", name) for name in names_of("combo box")), listing)
        self.assertTrue(any(name.startswith("User: ") for name in names_of("combo box")) or "demo" in names_of("label"),
                        f"no user picker or name:\n{listing}")
        # Decoration and GTK's hidden parts are not in the tree.
        for noise in ("Wallpaper", "(None)"):
            self.assertNotIn(noise, [name for _, name in nodes], listing)
        self.assertNotIn("image", [role for role, name in nodes if not name], f"an unnamed image:\n{listing}")
        self.assertTrue(any(CLOCK.match(name) for name in names_of("label")), f"no clock:\n{listing}")
        self.assertTrue(any(status(name) for name in names_of("label")), f"no status line:\n{listing}")
        # The accessibility menu's button, by the name it is reached by.
        self.assertIn("Accessibility", names_of("push button", "toggle button"), f"no accessibility button:\n{listing}")

    def test_the_card_is_named_with_an_empty_status_line(self):
        if not accessibility_bus_reachable():
            raise unittest.SkipTest("no accessibility bus")
        process, application = self.start_greeter(start_demo_greetd(self, self.dir.name))
        nodes = self.nodes_until(application, process, lambda nodes: any(name == "Status" for _, name in nodes))
        self.assert_card_named(nodes, lambda name: name == "Status")

    def test_the_card_is_named_with_an_error_on_the_status_line(self):
        if not accessibility_bus_reachable():
            raise unittest.SkipTest("no accessibility bus")
        process, application = self.start_greeter(os.path.join(self.dir.name, "missing.sock"))
        reached = lambda name: name.startswith("Cannot reach greetd")
        nodes = self.nodes_until(application, process, lambda nodes: any(reached(name) for _, name in nodes))
        self.assert_card_named(nodes, reached)

    def test_a_typed_password_reaches_no_client_and_the_attempt_is_spoken(self):
        if not accessibility_bus_reachable():
            raise unittest.SkipTest("no accessibility bus")
        password = "Quick-Zebra-41"
        socket_path = os.path.join(self.dir.name, "greetd.sock")
        greetd = ConversationGreetd(socket_path, "demo", "the-right-one", notice=NOTICE)
        self.addCleanup(greetd.close)
        events = []
        listener = Atspi.EventListener.new(lambda event: events.append(self.event_record(event)))
        kinds = ("object:text-changed", "object:property-change:accessible-description",
                 "object:property-change:accessible-name")
        for kind in kinds:
            listener.register(kind)
        self.addCleanup(lambda: [listener.deregister(kind) for kind in kinds])

        process, application = self.start_greeter(socket_path)
        entry = self.wait_for_node(application, process, lambda role, name: role in ENTRY_ROLES and name == "Password:")
        # A screen reader keeps quiet about the keys only while the focus is on a "password text":
        # in a "text" it speaks each one.
        self.assertEqual(entry.get_role_name(), "password text")
        self.pump_until(lambda: entry.get_state_set().contains(Atspi.StateType.FOCUSED), process)
        keys_to_window(process.pid, "type", "--delay", "30", password)
        self.pump_until(lambda: sum(1 for kind, _ in events if kind.startswith("object:text-changed:insert"))
                        >= len(password), process)

        text = Atspi.Text.get_text(entry, 0, Atspi.Text.get_character_count(entry))
        self.assertEqual(len(text), len(password), text)
        self.assertFalse(set(text) & set(password), f"the text read back holds the password: {text!r}")
        for value in (entry.get_name(), entry.get_description()):
            self.assertFalse(password in (value or ""))
        inserted = "".join(data for kind, data in events if kind.startswith("object:text-changed"))
        self.assertFalse(set(inserted) & set(password), f"text events carry the password: {inserted!r}")

        keys_to_window(process.pid, "key", "Return")
        # Everything spoken, in order: the attempt's texts may come one by one or together.
        said = lambda: "\n".join(data for kind, data in events if kind.endswith("accessible-description") and data)
        self.pump_until(lambda: "Login incorrect" in said(), process)
        spoken = said()
        self.assertIn(NOTICE, spoken)
        self.assertLess(spoken.index(NOTICE), spoken.index("Login incorrect"), spoken)
        for kind, data in events:
            self.assertNotIn(password, data, kind)

    @staticmethod
    def event_record(event):
        data = event.any_data
        if not isinstance(data, str):
            try:
                data = event.source.get_description() if event.type.endswith("description") else ""
            except gi.repository.GLib.Error:
                data = ""
        return event.type, data or ""

    def wait_for_node(self, application, process, predicate):
        deadline = time.monotonic() + STATE_LIMIT
        while time.monotonic() < deadline:
            found = find(application, predicate)
            if found is not None:
                return found
            self.assertIsNone(process.poll(), "glimgate ended")
            time.sleep(0.1)
        self.fail("no such node: " + "\n".join(f"{r}: {n!r}" for r, n in walk(application)))

    def pump_until(self, done, process, timeout=STATE_LIMIT):
        context = GLib.MainContext.default()
        deadline = time.monotonic() + timeout
        while not done():
            self.assertLess(time.monotonic(), deadline, "the expected accessibility events never came")
            self.assertIsNone(process.poll(), "glimgate ended")
            if not context.iteration(False):
                time.sleep(0.02)


def find(node, predicate, depth=0):
    """The first node below `node` for which predicate(role name, name) holds."""
    if node is None or depth > 40:
        return None
    try:
        if predicate(node.get_role_name(), node.get_name() or ""):
            return node
        count = node.get_child_count()
    except gi.repository.GLib.Error:
        return None
    for i in range(count):
        try:
            found = find(node.get_child_at_index(i), predicate, depth + 1)
        except gi.repository.GLib.Error:
            continue
        if found is not None:
            return found
    return None


if __name__ == "__main__":
    if not accessibility_bus_reachable():
        print("no accessibility bus on the session bus", file=sys.stderr)
        sys.exit(SKIP)
    unittest.main(verbosity=2)
