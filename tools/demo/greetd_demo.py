#!/usr/bin/env python3
"""A stand-in for greetd for trying the greeter out: it speaks greetd's socket
protocol, knows one demo account, and "starts" a session by printing its command."""

import argparse
import json
import os
import socket
import struct
import sys


def read_frame(conn):
    header = b""
    while len(header) < 4:
        chunk = conn.recv(4 - len(header))
        if not chunk:
            return None
        header += chunk
    (length,) = struct.unpack("=I", header)
    payload = b""
    while len(payload) < length:
        chunk = conn.recv(length - len(payload))
        if not chunk:
            return None
        payload += chunk
    return json.loads(payload)


def write_frame(conn, message):
    payload = json.dumps(message, separators=(",", ":")).encode()
    conn.sendall(struct.pack("=I", len(payload)) + payload)


def serve(conn, user, password):
    session_user = None
    authenticated = False
    while (request := read_frame(conn)) is not None:
        kind = request.get("type")
        if kind == "create_session":
            session_user, authenticated = request.get("username"), False
            if session_user != user:
                write_frame(conn, {"type": "error", "error_type": "auth_error", "description": "Unknown user"})
                session_user = None
            else:
                write_frame(conn, {"type": "auth_message", "auth_message_type": "secret", "auth_message": "Password:"})
        elif kind == "post_auth_message_response":
            if session_user is None:
                write_frame(conn, {"type": "error", "error_type": "error", "description": "no session in progress"})
            elif request.get("response") == password:
                authenticated = True
                write_frame(conn, {"type": "success"})
            else:
                write_frame(conn, {"type": "error", "error_type": "auth_error", "description": "Login incorrect"})
        elif kind == "start_session":
            if not authenticated:
                write_frame(conn, {"type": "error", "error_type": "error", "description": "not authenticated"})
                continue
            print(f"demo greetd: starting session {request.get('cmd')} with {request.get('env')}", flush=True)
            write_frame(conn, {"type": "success"})
        elif kind == "cancel_session":
            session_user, authenticated = None, False
            write_frame(conn, {"type": "success"})
        else:
            write_frame(conn, {"type": "error", "error_type": "error", "description": "unknown request"})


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
