/*
 * Decodes arbitrary payloads as greetd responses and checks both outcomes: an accepted payload
 * must look like one JSON object, and a refusal must give displayable text.
 */
#include "greetd/codec.hpp"
#include "property.hpp"
#include <textutil/text.hpp>

using namespace glimgate::greetd;
using glimgate_fuzz::require;

namespace {

// JSON allows just these four; std::isspace would also accept vertical tab and form feed.
bool is_json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto payload = glimgate_fuzz::as_text(data, size);
    const auto decoded = decode_response(payload);
    if (std::holds_alternative<Response>(decoded)) {
        std::size_t first = 0;
        while (first < payload.size() && is_json_space(payload[first])) ++first;
        // Also rejects an empty or all-space payload, so back() below has a byte to read.
        require(first < payload.size() && payload[first] == '{', "only an object decodes");
        require(payload.back() == '}' || is_json_space(payload.back()), "only white space follows the object");
    } else {
        // Failure texts are shown on the login screen.
        const auto text = display(std::get<CodecError>(decoded));
        require(!text.empty() && textutil::is_valid_utf8(text), "failure text is readable UTF-8");
    }
    return 0;
}
