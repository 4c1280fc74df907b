#pragma once
// greetd's framing: a 4-byte length in native byte order, then one JSON object.
// One write_request, then one read_response, on one connection at a time.

#include "greetd/codec_error.hpp"
#include "greetd/protocol.hpp"

#include <asio/awaitable.hpp>
#include <asio/local/stream_protocol.hpp>

#include <cstdint>
#include <optional>
#include <variant>

namespace glimgate::greetd {

// Larger announced responses are refused before anything is allocated for them.
inline constexpr std::uint32_t max_response_length = 1024 * 1024;

using UnixSocket = asio::local::stream_protocol::socket;

// Writes exactly one frame; nothing when the request cannot be serialised.
asio::awaitable<std::optional<CodecError>> write_request(UnixSocket& socket, const Request& request);

// Reads exactly one frame and decodes it.
asio::awaitable<std::variant<Response, CodecError>> read_response(UnixSocket& socket);

}  // namespace glimgate::greetd
