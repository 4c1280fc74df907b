#pragma once
// A request as greetd's JSON payload.

#include "greetd/codec_error.hpp"
#include "greetd/protocol.hpp"
#include "greetd/secret_text.hpp"

#include <variant>

namespace glimgate::greetd {

// The compact JSON payload of a request, or a Serialization failure. An answer may be secret, so
// every payload is held as one.
std::variant<SecretText, CodecError> encode_request(const Request& request);

// Appends `text` as a JSON string: quotation marks, reverse solidus and control characters
// escaped, everything else as its UTF-8 bytes. False, with nothing appended, for text that is
// not UTF-8.
bool append_json_string(SecretText& out, std::string_view text);

}  // namespace glimgate::greetd
