#pragma once
// toml++ builds one nested table per dotted key part and recurses through them, so a
// document with enough parts exhausts the stack; counting the parts first bounds that.

#include <cstddef>
#include <optional>
#include <string_view>

namespace glimgate::config {

// Far more dotted parts than any configuration needs, and far below what the parser survives.
inline constexpr std::size_t max_dotted_parts = 4096;

struct TextPosition {
    std::size_t line = 1;
    std::size_t column = 1;
};

// Where the document first exceeds `limit` dots outside strings and comments; nullopt when it does not.
std::optional<TextPosition> too_many_dotted_parts(std::string_view toml_text, std::size_t limit = max_dotted_parts);

}  // namespace glimgate::config
