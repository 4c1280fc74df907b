"""What the real greetd does with a session whose greeter connection closed mid-conversation:
it keeps it, refuses a new create_session until it is cancelled, and accepts one after.
The login conversation worker relies on this when it cancels first on a new connection.

Usage: greetd_lost_connection.py GREETER_SCRIPT HARNESS_DIR
"""

import os
import sys

sys.path.insert(0, sys.argv[2])
import greetd_harness as harness  # noqa: E402

TIME_LIMIT = 30
WIRE_MODULE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support", "greetd_wire.py")


def main():
    harness.skip_if_impossible("greetd lost-connection behaviour")
    with harness.TestAccount() as account, harness.Workspace() as workspace:
        greeter = workspace.executable(sys.argv[1])
        workspace.executable(WIRE_MODULE)  # the greeter imports it from its own folder
        out_dir = workspace.directory("out", owner=harness.GREETER_USER, mode=0o700)
        result = os.path.join(out_dir, "result")
        with harness.GreetdRun(workspace, f"{greeter} {account.name} {result}") as run:
            if not harness.wait_for_file(result, TIME_LIMIT):
                print("FAIL: no result\n--- greetd output ---\n" + run.log())
                sys.exit(1)
            lines = open(result, encoding="utf-8").read().splitlines()
    print("\n".join(lines))
    expected = [
        ("first: ", '"auth_message_type":"secret"'),
        ("again: ", "a session is already being configured"),
        ("cancel: ", '"type":"success"'),
        ("after cancel: ", '"auth_message_type":"secret"'),
    ]
    if len(lines) != len(expected) or any(
            not line.startswith(lead) or part not in line for line, (lead, part) in zip(lines, expected)):
        print("FAIL: greetd no longer behaves as the worker expects")
        sys.exit(1)
    print("PASS: greetd keeps a session after its greeter's connection closes; a cancel releases it")


if __name__ == "__main__":
    main()
