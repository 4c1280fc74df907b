#!/usr/bin/python3
"""Greeter run by the real greetd: asks for a session, closes the connection at the first
question, then records what greetd answers on a new connection, before and after a cancel.

Usage: lost_connection_greeter.py USER RESULT_FILE
"""

import json
import os
import socket
import sys
import time

# The harness copies greetd_wire.py beside this script.
from greetd_wire import frame, read_frame


def exchange(connection, request):
    connection.sendall(frame(json.dumps(request)))
    answer = read_frame(connection)
    return "EOF" if answer is None else answer.decode()


def connect():
    connection = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    connection.connect(os.environ["GREETD_SOCK"])
    return connection


def main():
    user, result = sys.argv[1], sys.argv[2]
    lines = []
    first = connect()
    lines.append("first: " + exchange(first, {"type": "create_session", "username": user}))
    first.close()
    time.sleep(0.5)  # greetd notices the closed connection on its own schedule
    second = connect()
    lines.append("again: " + exchange(second, {"type": "create_session", "username": user}))
    lines.append("cancel: " + exchange(second, {"type": "cancel_session"}))
    lines.append("after cancel: " + exchange(second, {"type": "create_session", "username": user}))
    exchange(second, {"type": "cancel_session"})
    with open(result + ".part", "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")
    os.rename(result + ".part", result)
    time.sleep(60)


if __name__ == "__main__":
    main()
