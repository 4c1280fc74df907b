#pragma once
// Strict reading of the pywal "colors.json" document.

#include "theme/palette.hpp"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace theme::detail {

using ColorMap = std::map<std::string, std::string, std::less<>>;

// The "colors" map of a document, empty when the member is absent; nullopt
// when the document is invalid.
std::optional<ColorMap> parse_wal_colors(std::string_view text);

// Palette documents are two levels deep; unrelated members get some room, but
// nothing deep enough to strain a recursive copy or dump of the document.
inline constexpr int max_palette_nesting = 16;

// False when the text is not JSON or nests arrays and objects beyond max_palette_nesting.
bool nesting_within_limit(std::string_view text);

// The JSON reader skips a byte order mark, but only white space may surround a document.
bool starts_with_byte_order_mark(std::string_view text);

Palette palette_from_color_map(const ColorMap& colors);

}  // namespace theme::detail
