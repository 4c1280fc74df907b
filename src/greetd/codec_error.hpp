#pragma once
// What can go wrong between a request and its decoded response.

#include <string>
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

}  // namespace glimgate::greetd
