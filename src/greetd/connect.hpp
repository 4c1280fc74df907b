#pragma once
// Connecting to greetd through $GREETD_SOCK.

#include "greetd/client_error.hpp"
#include "greetd/frame.hpp"

#include <asio/awaitable.hpp>

namespace glimgate::greetd {

// One connected socket; dropping it closes the socket.
struct GreetdConnection {
    UnixSocket socket;
};

// Reads $GREETD_SOCK anew on every call.
asio::awaitable<ClientResult<GreetdConnection>> connect();

}  // namespace glimgate::greetd
