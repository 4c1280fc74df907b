"""A stand-in greetd on a thread for tests that type into the greeter: one account, a password, an
optional notice before each password question, and a start request it takes but never answers, so
the greeter stays alive after a successful login for as long as the test looks at it."""

import os
import socket
import threading

from greetd_wire import read_message, write_message


class ConversationGreetd:
    def __init__(self, path, user, password, notice=None):
        self.path, self.user, self.password, self.notice = path, user, password, notice
        self.lock = threading.Lock()
        self.prompts = 0  # password questions asked
        self.answers = 0
        self.start_requested = threading.Event()
        self.changed = threading.Condition(self.lock)
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.listener.bind(path)
        self.listener.listen(4)
        self.connections = []
        threading.Thread(target=self._accept, daemon=True).start()

    def close(self):
        self.listener.close()
        for connection in self.connections:
            connection.close()
        if os.path.exists(self.path):
            os.unlink(self.path)

    def wait_for(self, predicate, timeout):
        """Waits until predicate(self) holds; whether it did."""
        with self.changed:
            return self.changed.wait_for(lambda: predicate(self), timeout)

    def _accept(self):
        while True:
            try:
                connection, _ = self.listener.accept()
            except OSError:
                return
            self.connections.append(connection)
            threading.Thread(target=self._serve, args=(connection,), daemon=True).start()

    def _count(self, name):
        with self.changed:
            setattr(self, name, getattr(self, name) + 1)
            self.changed.notify_all()

    def _ask_password(self, connection):
        self._count("prompts")
        write_message(connection, {"type": "auth_message", "auth_message_type": "secret", "auth_message": "Password:"})

    def _serve(self, connection):
        authenticated = noticed = False
        try:
            while (request := read_message(connection)) is not None:
                kind = request.get("type")
                if kind == "create_session":
                    authenticated = noticed = False
                    if request.get("username") != self.user:
                        write_message(connection, {"type": "error", "error_type": "auth_error",
                                                   "description": "Unknown user"})
                    elif self.notice:
                        noticed = True
                        write_message(connection, {"type": "auth_message", "auth_message_type": "info",
                                                   "auth_message": self.notice})
                    else:
                        self._ask_password(connection)
                elif kind == "post_auth_message_response":
                    if noticed:
                        noticed = False
                        self._ask_password(connection)
                        continue
                    self._count("answers")
                    if request.get("response") == self.password:
                        authenticated = True
                        write_message(connection, {"type": "success"})
                    else:
                        write_message(connection, {"type": "error", "error_type": "auth_error",
                                                   "description": "Login incorrect"})
                elif kind == "start_session" and authenticated:
                    with self.changed:
                        self.start_requested.set()
                        self.changed.notify_all()
                    # Never answered: the greeter waits, alive, in its last state.
                elif kind == "cancel_session":
                    authenticated = noticed = False
                    write_message(connection, {"type": "success"})
                else:
                    write_message(connection, {"type": "error", "error_type": "error", "description": "unexpected"})
        except OSError:
            pass
