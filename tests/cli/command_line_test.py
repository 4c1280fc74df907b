#!/usr/bin/env python3
"""glimgate's own command line, without any display: --help, --version, refused
arguments, and --check against a table of broken installations, each of which must
name its one problem once and exit 1.

Usage: command_line_test.py GLIMGATE EXAMPLE_CONFIG EXAMPLE_STYLESHEET MANUAL_SOURCE
"""

import os
import re
import subprocess
import sys
import tempfile
import unittest

GREETER = sys.argv.pop(1)
EXAMPLE_CONFIG = sys.argv.pop(1)
EXAMPLE_STYLESHEET = sys.argv.pop(1)
MANUAL_SOURCE = sys.argv.pop(1)

# A configuration with nothing wrong; each case adds one mistake.
GOOD = """[sessions]
wayland_dirs = ["{root}/wayland"]
xsessions_dirs = ["{root}/x11"]
default = "desk"
[font]
family = ""
[user]
prompt = true
"""


def run(args, root=None, config=None):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "GLIMGATE_CONFIG")}
    if root:
        env.update(XDG_CONFIG_HOME=os.path.join(root, "home"), HOME=os.path.join(root, "home"))
    if config is not None:
        env["GLIMGATE_CONFIG"] = config
    return subprocess.run([GREETER, *args], env=env, capture_output=True, text=True, timeout=60)


class WithoutDisplay(unittest.TestCase):
    def test_help_and_version(self):
        for option in ("--help", "-h"):
            result = run([option])
            self.assertEqual(result.returncode, 0, result.stderr)
            for word in ("--check", "--version", "GLIMGATE_CONFIG", "GREETD_SOCK", "GLIMGATE_LOG"):
                self.assertIn(word, result.stdout)
        result = run(["--version"])
        self.assertEqual((result.returncode, result.stdout.split()[0]), (0, "glimgate"))

    def test_arguments_refused(self):
        for args, message in ((["--frobnicate"], "unknown option '--frobnicate'"),
                              (["/etc/passwd"], "unexpected argument '/etc/passwd'"),
                              (["--check", "--version"], "takes one option")):
            result = run(args)
            self.assertEqual(result.returncode, 2, args)
            self.assertIn(message, result.stderr)
            self.assertEqual(result.stdout, "")


class Check(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="glimgate-check-")
        self.addCleanup(subprocess.run, ["rm", "-rf", self.root])
        self.write("wayland/desk.desktop", "[Desktop Entry]\nName=Desk\nExec=/bin/true\n")
        os.makedirs(os.path.join(self.root, "x11"))
        os.makedirs(os.path.join(self.root, "home", "glimgate"))

    def write(self, name, text, mode="w"):
        path = os.path.join(self.root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, mode) as out:
            out.write(text)
        return path

    def check(self, config):
        return run(["--check"], self.root, config)

    def test_keyboard_layout_from_the_environment(self):
        config = self.write("good.toml", GOOD.format(root=self.root))
        env = {k: v for k, v in os.environ.items() if not k.startswith(("XKB_", "DISPLAY", "WAYLAND_DISPLAY"))}
        env.update(XDG_CONFIG_HOME=os.path.join(self.root, "home"), HOME=os.path.join(self.root, "home"),
                   GLIMGATE_CONFIG=config)
        for variables, expected in [
            ({}, "keyboard layout: the compositor's (XKB_DEFAULT_LAYOUT is not set here)"),
            ({"XKB_DEFAULT_LAYOUT": "de,us", "XKB_DEFAULT_OPTIONS": "grp:alt_shift_toggle"},
             "keyboard layout: de,us, options grp:alt_shift_toggle (XKB_DEFAULT_LAYOUT)"),
        ]:
            with self.subTest(variables=variables):
                result = subprocess.run([GREETER, "--check"], env={**env, **variables}, capture_output=True,
                                        text=True, timeout=60)
                self.assertIn(expected, result.stdout)

    def test_screen_reader_found_on_the_path(self):
        good = GOOD.format(root=self.root)
        reader = self.write("bin/orca", "#!/bin/sh\n")
        os.chmod(reader, 0o755)
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env.update(XDG_CONFIG_HOME=os.path.join(self.root, "home"), HOME=os.path.join(self.root, "home"))
        for path, preset, expected, status in [
            (os.path.join(self.root, "bin"), "", f"screen reader: {reader} (Super+Alt+S", 0),
            ("/nonexistent", "", "screen reader: orca is not installed; none is offered\n", 0),
            ("/nonexistent", "[accessibility]\nscreen_reader = true\nlarge_text = true\n",
             "screen reader: orca is not installed; none is offered (accessibility.screen_reader = true)", 1),
        ]:
            with self.subTest(path=path, preset=preset):
                config = self.write("reader.toml", good + preset)
                result = subprocess.run([GREETER, "--check"], env={**env, "PATH": path, "GLIMGATE_CONFIG": config},
                                        capture_output=True, text=True, timeout=60)
                self.assertIn(expected, result.stdout)
                self.assertEqual(result.returncode, status, result.stdout)
        self.assertIn("accessibility: menu shown; on from the start: large text, screen reader", result.stdout)

    def test_good_configuration(self):
        result = self.check(self.write("good.toml", GOOD.format(root=self.root)))
        self.assertEqual(result.returncode, 0, result.stdout)
        self.assertIn("Desk [desk, wayland]: /bin/true", result.stdout)
        self.assertTrue(result.stdout.endswith("no problems found\n"), result.stdout)

    def test_each_mistake_named_once(self):
        good = GOOD.format(root=self.root)
        x11_entry = ("x11/xdesk.desktop", "[Desktop Entry]\nName=X Desk\nExec=xdesk\n")
        cases = [
            # (what, configuration text or None for a directory, extra files, expected text in the problem)
            ("directory", None, [], "the file is a directory"),
            ("not UTF-8", b"[font]\nfamily = \"caf\xe9\"\n", [], "is not valid UTF-8"),
            ("missing file", "<missing>", [], "GLIMGATE_CONFIG names a file that does not exist"),
            ("syntax", good + "[clock\n", [], "at line 9"),
            ("unknown key", good.replace("prompt = true", "prompt = true\npromt = false"), [],
             "unknown key `user.promt` at line 9"),
            ("unknown section", good + "[colour]\nname = \"x\"\n", [], "unknown section `colour` at line 9"),
            ("wallpaper", good + f'[background]\nmode = "image"\npath = "{self.root}/none.jpg"\n', [],
             "the wallpaper cannot be loaded"),
            ("default", good.replace('default = "desk"', 'default = "dsek"'), [],
             'sessions.default = "dsek" matches no session; the first one, desk, is preselected'),
            ("stylesheet", good, [("home/glimgate/style.css", "window {\n  colr: red;\n}\n")],
             "CSS line 2 column 3: No property named \"colr\""),
            ("x11 starter", good.replace("[font]", 'x11_starter = ["/nonexistent/startx", "/usr/bin/env"]\n[font]'),
             [x11_entry], "1 X11 session is not offered: the X11 starter `/nonexistent/startx` is not installed"),
            ("session environment",
             good.replace("[font]", 'environment = ["LANG=de_DE.UTF-8", "BAD NAME=1"]\n[font]'), [],
             'sessions.environment entry "BAD NAME=1" is not NAME=value: it is left out'),
            ("no session", good.replace(f"{self.root}/wayland", f"{self.root}/nowhere"), [],
             "no session found"),
            ("no state folder", good + f'[remember]\nenabled = true\ndirectory = "{self.root}/state"\n', [],
             "No such file or directory (os error 2): nothing is remembered"),
            ("state file for a folder",
             good + f'[remember]\nenabled = true\ndirectory = "{self.root}/wayland/desk.desktop"\n', [],
             "not a folder"),
            ("unknown colour", good, [("home/glimgate/style.css", "@define-color mine #123;\nwindow {\n  color: @mine;\n"
                                                                  "  background: @accnet;\n}\n")],
             "CSS line 4: no colour is named @accnet"),
            ("state folder of another account",
             good + f'[remember]\nenabled = true\ndirectory = "{self.root}/foreign"\n', [],
             "not by " if os.geteuid() == 0 else "Permission denied"),
        ]
        # As root: a folder of another account; otherwise a folder of its own it may not write to.
        os.makedirs(os.path.join(self.root, "foreign"))
        if os.geteuid() == 0:
            os.chown(os.path.join(self.root, "foreign"), 65534, 65534)
        else:
            os.chmod(os.path.join(self.root, "foreign"), 0o500)
        if os.geteuid() != 0:
            cases.append(("unreadable", good, [], "cannot be read"))
        for number, (what, text, files, expected) in enumerate(cases):
            with self.subTest(what):
                created = [self.write(name, body) for name, body in files]
                path = os.path.join(self.root, f"case-{number}.toml")
                if text is None:
                    os.mkdir(path)
                elif text != "<missing>":
                    self.write(os.path.basename(path), text, "wb" if isinstance(text, bytes) else "w")
                if what == "unreadable":
                    os.chmod(path, 0)
                result = self.check(path)
                for created_file in created:
                    os.remove(created_file)
                problems = [line for line in result.stdout.splitlines() if line.strip().startswith("problem:")]
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertEqual(len(problems), 1, result.stdout)
                self.assertIn(expected, problems[0], result.stdout)

    def test_card_output_compared_with_the_connected_outputs(self):
        path = self.write("monitors.toml", GOOD.format(root=self.root) + '[monitors]\ncard_output = "NOWHERE-9"\n')
        result = self.check(path)
        self.assertEqual(result.returncode, 0, result.stdout)
        self.assertIn('note: no display here to look for output "NOWHERE-9"', result.stdout)
        if os.environ.get("DISPLAY"):
            env = dict(os.environ, GLIMGATE_CONFIG=path, HOME=os.path.join(self.root, "home"),
                       XDG_CONFIG_HOME=os.path.join(self.root, "home"))
            env.pop("WAYLAND_DISPLAY", None)
            result = subprocess.run([GREETER, "--check"], env=env, capture_output=True, text=True, timeout=60)
            if "no display here" in result.stdout:
                self.skipTest("the X server refused the connection")
            self.assertEqual(result.returncode, 1, result.stdout)
            self.assertIn('problem: monitors.card_output = "NOWHERE-9" matches no connected output', result.stdout)

    def test_example_configuration_passes_unchanged(self):
        result = self.check(EXAMPLE_CONFIG)
        self.assertIn("configuration: " + EXAMPLE_CONFIG, result.stdout)
        # It writes out the built-in default session, which most machines lack: a note, no problem.
        self.assertEqual(result.returncode, 0, result.stdout)
        self.assertTrue(result.stdout.endswith("no problems found\n"), result.stdout)

    def test_example_stylesheet_passes_and_uses_every_class_the_manual_lists(self):
        with open(EXAMPLE_STYLESHEET) as example:
            stylesheet = example.read()
        self.write("home/glimgate/style.css", stylesheet)
        result = self.check(self.write("good.toml", GOOD.format(root=self.root)))
        self.assertEqual(result.returncode, 0, result.stdout)
        self.assertTrue(result.stdout.endswith("no problems found\n"), result.stdout)
        with open(MANUAL_SOURCE) as manual:
            section = manual.read().split("# STYLESHEET", 1)[1].split("\n# ", 1)[0]
        classes = set(re.findall(r"\*([a-z]+(?:-[a-z]+)+|armed)\*", section))
        self.assertIn("login-card", classes)
        for name in sorted(classes):
            self.assertRegex(stylesheet, r"\." + re.escape(name) + r"\b", name)

    def test_state_folder_of_its_own_passes(self):
        state = os.path.join(self.root, "state")
        os.makedirs(state, mode=0o700)
        path = self.write("remember.toml", GOOD.format(root=self.root) + f'[remember]\nenabled = true\ndirectory = "{state}"\n')
        result = self.check(path)
        self.assertEqual(result.returncode, 0, result.stdout)

    def test_typed_choices_are_mentioned_only_when_offered(self):
        good = GOOD.format(root=self.root)
        offered = good.replace("[font]", "command_entry = true\n[font]").replace("prompt = true",
                                                                                  'name = "root"\nother = true')
        for text, shown in [(good, False), (offered, True)]:
            with self.subTest(offered=shown):
                result = self.check(self.write("choices.toml", text))
                self.assertEqual(result.returncode, 0, result.stdout)
                for expected in ['the session list ends with "Command\u2026"', "(sessions.command_entry)",
                                 'the account list ends with "Other\u2026"', "(user.other)"]:
                    self.assertEqual(expected in result.stdout, shown, result.stdout)


if __name__ == "__main__":
    unittest.main(verbosity=2)
