#!/usr/bin/env python3
"""The manual pages render with man-db without a single warning, and each has the
sections an administrator looks for.

Usage: man_pages_test.py PAGE...
"""

import os
import shutil
import subprocess
import sys

SECTIONS = {
    "1": ["NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "ENVIRONMENT", "FILES", "EXIT STATUS", "EXAMPLES"],
    "5": ["NAME", "DESCRIPTION", "BACKGROUND", "CLOCK", "FONT", "SESSIONS", "USER", "STYLESHEET", "PALETTE FILES"],
}


def main():
    if shutil.which("man") is None:
        print("SKIPPED: man is not installed (package man-db)")
        sys.exit(77)
    failures = 0
    for page in sys.argv[1:]:
        env = dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8")
        result = subprocess.run(["man", "--warnings", "-l", page], env=env, capture_output=True, text=True,
                                timeout=30)
        missing = [s for s in SECTIONS[page.rsplit(".", 1)[1]] if f"\n{s}\n" not in result.stdout]
        if result.returncode != 0 or result.stderr or missing:
            failures += 1
            print(f"FAIL {page}: exit {result.returncode}, missing sections {missing}\n{result.stderr}")
        else:
            print(f"ok {page}: {len(result.stdout.splitlines())} lines")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
