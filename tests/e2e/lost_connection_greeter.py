#!/usr/bin/python3
"""Greeter run by the real greetd: asks for a session, closes the connection at the first
question, then records what greetd answers on a new connection, before and after a cancel.

Usage: lost_connection_greeter.py USER RESULT_FILE
"""

import json
import os
import socket
import struct
import sys
import time


def exchange(connection, request):
    payload = json.dumps(request).encode()
    connection.sendall(struct.pack("=I", len(payload)) + payload)
    data = b""
    while len(data) < 4:
        chunk = connection.recv(4 - len(data))
        if not chunk:
            return "EOF"
        data += chunk
    (length,) = struct.unpack("=I", data)
    body = b""
    while len(body) < length:
        chunk = connection.recv(length - len(body))
        if not chunk:
            return "EOF"
        body += chunk
    return body.decode()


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
