#pragma once
// The client side of greetd's socket: one operation per request on a connection
// (connect.hpp). Nothing here retries, times out or logs; the worker does
// the deciding.

#include "greetd/client_error.hpp"
#include "greetd/connect.hpp"
#include "greetd/protocol.hpp"

#include <asio/awaitable.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace glimgate::greetd {

// greetd's answer to a request it carried out: any response but an error, which comes back as a
// client_error::Daemon.
namespace reply {
using Success = response::Success;
using AuthMessage = response::AuthMessage;
}  // namespace reply

using Reply = std::variant<reply::Success, reply::AuthMessage>;

struct Started {
    bool operator==(const Started&) const = default;
};

inline constexpr std::string_view unexpected_auth_message_after_start =
    "greetd sent an unexpected auth message after StartSession";

asio::awaitable<ClientResult<Reply>> exchange(GreetdConnection& connection, Request request);
asio::awaitable<ClientResult<Reply>> create_session(GreetdConnection& connection, std::string_view username);
asio::awaitable<ClientResult<Reply>> post_auth_message_response(GreetdConnection& connection,
                                                                std::optional<SecretText> response);
asio::awaitable<ClientResult<Started>> start_session(GreetdConnection& connection, std::vector<std::string> cmd,
                                                     std::vector<std::string> env);

// Never fails: whatever happens, the connection is left as it is.
asio::awaitable<void> cancel_session(GreetdConnection& connection);

}  // namespace glimgate::greetd
