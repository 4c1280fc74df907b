#pragma once
// Why a greetd operation failed: no socket, no connection, the wire, or greetd's own refusal.

#include "greetd/codec_error.hpp"
#include "greetd/protocol.hpp"

#include <string>
#include <variant>

namespace glimgate::greetd {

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
// greetd's own refusal, as it sent it.
using Daemon = response::Error;
}  // namespace client_error

using GreetdClientError =
    std::variant<client_error::SocketNotSet, client_error::Connect, client_error::Ipc, client_error::Daemon>;

std::string display(const GreetdClientError& error);

template <class T>
using ClientResult = std::variant<T, GreetdClientError>;

}  // namespace glimgate::greetd
