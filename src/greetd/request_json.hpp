#pragma once
// A request as greetd's JSON payload.

#include "greetd/codec_error.hpp"
#include "greetd/protocol.hpp"

#include <string>
#include <variant>

namespace glimgate::greetd {

// The compact JSON payload of a request, or a Serialization failure.
std::variant<std::string, CodecError> encode_request(const Request& request);

}  // namespace glimgate::greetd
