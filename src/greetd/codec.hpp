#pragma once
// greetd's framing: a 4-byte length in native byte order, then one JSON object.
// One write_request, then one read_response, on one connection at a time.

#include "greetd/protocol.hpp"

#include <asio/awaitable.hpp>
#include <asio/local/stream_protocol.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace glimgate::greetd {

namespace codec_error {
struct Serialization {
    std::string text;
    bool operator==(const Serialization&) const = default;
};
struct Io {
    std::string text;
    bool operator==(const Io&) const = default;
};
struct Eof {
    bool operator==(const Eof&) const = default;
};
}  // namespace codec_error

using CodecError = std::variant<codec_error::Serialization, codec_error::Io, codec_error::Eof>;

std::string display(const CodecError& error);

// Larger announced responses are refused before anything is allocated for them.
inline constexpr std::uint32_t max_response_length = 1024 * 1024;

using UnixSocket = asio::local::stream_protocol::socket;

// The compact JSON payload of a request, or a Serialization failure.
std::variant<std::string, CodecError> encode_request(const Request& request);

// Decodes one response payload; only JSON whitespace may follow the object.
std::variant<Response, CodecError> decode_response(std::string_view payload);

// Writes exactly one frame; nothing when the request cannot be serialised.
asio::awaitable<std::optional<CodecError>> write_request(UnixSocket& socket, const Request& request);

// Reads exactly one frame and decodes it.
asio::awaitable<std::variant<Response, CodecError>> read_response(UnixSocket& socket);

}  // namespace glimgate::greetd
