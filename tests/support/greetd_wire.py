"""greetd's framing on its socket: a 4-byte length in host byte order, then that many bytes of
JSON. Shared by the stand-in greetds of the tests and the demo, and by greeters the tests script."""

import json
import struct

LENGTH = struct.Struct("=I")


def frame(payload):
    """The bytes that carry `payload`: a message (dict), JSON text, or raw bytes sent as they are."""
    if isinstance(payload, dict):
        payload = json.dumps(payload, separators=(",", ":"))
    data = payload.encode() if isinstance(payload, str) else payload
    return LENGTH.pack(len(data)) + data


def read_exactly(connection, size):
    """`size` bytes, or None when the peer closes first."""
    data = b""
    while len(data) < size:
        chunk = connection.recv(size - len(data))
        if not chunk:
            return None
        data += chunk
    return data


def read_frame(connection):
    """The next frame's payload as bytes, or None when the peer closes first."""
    head = read_exactly(connection, LENGTH.size)
    if head is None:
        return None
    return read_exactly(connection, LENGTH.unpack(head)[0])


def read_message(connection):
    """The next message decoded from JSON, or None when the peer closes first."""
    payload = read_frame(connection)
    return None if payload is None else json.loads(payload)


def write_message(connection, message):
    connection.sendall(frame(message))
