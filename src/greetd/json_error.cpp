/*
 * Strips the JSON library's leading tag from an exception's message, and leaves a message without
 * that tag unchanged.
 */
#include "greetd/json_error.hpp"

#include <string_view>

namespace glimgate::greetd {

std::string json_error_text(const nlohmann::json::exception& error) {
    std::string_view text = error.what();
    if (text.starts_with("[json.exception.")) {
        const auto tag_end = text.find("] ");
        // The 2 skips the bracket and the space after it.
        if (tag_end != std::string_view::npos) text.remove_prefix(tag_end + 2);
    }
    return std::string(text);
}

}  // namespace glimgate::greetd
