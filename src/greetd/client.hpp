#pragma once
// The client side of greetd's socket: connecting through $GREETD_SOCK and one
// operation per request. Nothing here retries, times out or logs; the worker does
// the deciding.

#include "greetd/codec.hpp"
#include "greetd/protocol.hpp"

#include <asio/awaitable.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace glimgate::greetd {

// One connected socket; dropping it closes the socket.
struct GreetdConnection {
    UnixSocket socket;
};

namespace reply {
struct Success {
    bool operator==(const Success&) const = default;
};
struct AuthMessage {
    AuthMessageType kind;
    std::string text;
    bool operator==(const AuthMessage&) const = default;
};
}  // namespace reply

using Reply = std::variant<reply::Success, reply::AuthMessage>;

namespace client_error {
struct SocketNotSet {
    bool operator==(const SocketNotSet&) const = default;
};
struct Connect {
    std::string error;  // the system's text for the failed attempt
    bool operator==(const Connect&) const = default;
};
struct Ipc {
    CodecError error;
    bool operator==(const Ipc&) const = default;
};
struct Daemon {
    ErrorType error_type;
    std::string description;
    bool operator==(const Daemon&) const = default;
};
}  // namespace client_error

using GreetdClientError =
    std::variant<client_error::SocketNotSet, client_error::Connect, client_error::Ipc, client_error::Daemon>;

std::string display(const GreetdClientError& error);

template <class T>
using ClientResult = std::variant<T, GreetdClientError>;

struct Started {
    bool operator==(const Started&) const = default;
};

inline constexpr std::string_view unexpected_auth_message_after_start =
    "greetd sent an unexpected auth message after StartSession";

// Reads $GREETD_SOCK anew on every call.
asio::awaitable<ClientResult<GreetdConnection>> connect();

asio::awaitable<ClientResult<Reply>> exchange(GreetdConnection& connection, Request request);
asio::awaitable<ClientResult<Reply>> create_session(GreetdConnection& connection, std::string_view username);
asio::awaitable<ClientResult<Reply>> post_auth_message_response(GreetdConnection& connection,
                                                                std::optional<std::string> response);
asio::awaitable<ClientResult<Started>> start_session(GreetdConnection& connection, std::vector<std::string> cmd,
                                                     std::vector<std::string> env);

// Never fails: whatever happens, the connection is left as it is.
asio::awaitable<void> cancel_session(GreetdConnection& connection);

}  // namespace glimgate::greetd
