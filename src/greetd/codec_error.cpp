/*
 * Gives each codec failure a short text, prefixed by its kind where it carries details.
 */
#include "greetd/codec_error.hpp"

namespace glimgate::greetd {

namespace {

struct DisplayText {
    std::string operator()(const codec_error::Serialization& error) const {
        return "serialization error: " + error.text;
    }
    std::string operator()(const codec_error::Io& error) const { return "i/o error: " + error.text; }
    std::string operator()(const codec_error::Eof&) const { return "EOF"; }
};

}  // namespace

// The client error display calls this for the part after its own prefix.
std::string display(const CodecError& error) { return std::visit(DisplayText{}, error); }

}  // namespace glimgate::greetd
