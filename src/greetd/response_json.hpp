#pragma once
// greetd's JSON payload as a response.

#include "greetd/codec_error.hpp"
#include "greetd/protocol.hpp"

#include <string_view>
#include <variant>

namespace glimgate::greetd {

// Decodes one response payload; only JSON whitespace may follow the object.
std::variant<Response, CodecError> decode_response(std::string_view payload);

}  // namespace glimgate::greetd
