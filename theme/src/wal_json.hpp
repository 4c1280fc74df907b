#pragma once
// Strict reading of the pywal "colors.json" document.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "theme/palette.hpp"

namespace theme::detail {

using ColourMap = std::map<std::string, std::string, std::less<>>;

// The "colors" map of a document, empty when the member is absent; nullopt
// when the document is invalid.
std::optional<ColourMap> parse_wal_colors(std::string_view text);

// The JSON reader skips a byte order mark, but only white space may surround a document.
bool starts_with_byte_order_mark(std::string_view text);

Palette palette_from_colour_map(const ColourMap& colours);

}  // namespace theme::detail
