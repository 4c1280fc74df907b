#!/usr/bin/env python3
"""A stand-in for greetd for trying the greeter out: it speaks greetd's socket
protocol, knows one demo account, and "starts" a session by printing its command."""

import argparse
import os
import socket
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "support"))
from greetd_wire import read_message, write_message  # noqa: E402  (found through the path above)


def serve(conn, user, password):
    session_user = None
    authenticated = False
    while (request := read_message(conn)) is not None:
        kind = request.get("type")
        if kind == "create_session":
            session_user, authenticated = request.get("username"), False
            if session_user != user:
                write_message(conn, {"type": "error", "error_type": "auth_error", "description": "Unknown user"})
                session_user = None
            else:
                write_message(conn, {"type": "auth_message", "auth_message_type": "secret", "auth_message": "Password:"})
        elif kind == "post_auth_message_response":
            if session_user is None:
                write_message(conn, {"type": "error", "error_type": "error", "description": "no session in progress"})
            elif request.get("response") == password:
                authenticated = True
                write_message(conn, {"type": "success"})
            else:
                write_message(conn, {"type": "error", "error_type": "auth_error", "description": "Login incorrect"})
        elif kind == "start_session":
            if not authenticated:
                write_message(conn, {"type": "error", "error_type": "error", "description": "not authenticated"})
                continue
            print(f"demo greetd: starting session {request.get('cmd')} with {request.get('env')}", flush=True)
            write_message(conn, {"type": "success"})
        elif kind == "cancel_session":
            session_user, authenticated = None, False
            write_message(conn, {"type": "success"})
        else:
            write_message(conn, {"type": "error", "error_type": "error", "description": "unknown request"})


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("socket")
    parser.add_argument("--user", default="demo")
    parser.add_argument("--password", default="demo")
    args = parser.parse_args()
    if os.path.exists(args.socket):
        os.unlink(args.socket)
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    server.bind(args.socket)
    server.listen(4)
    while True:
        conn, _ = server.accept()
        with conn:
            try:
                serve(conn, args.user, args.password)
            except (OSError, ValueError) as error:
                print(f"demo greetd: connection dropped: {error}", file=sys.stderr)


if __name__ == "__main__":
    main()
