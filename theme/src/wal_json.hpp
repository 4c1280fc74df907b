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

// Bytes the JSON reader would not judge: it skips a byte order mark, and takes a NUL byte for the
// end of its input, so "{...}\0junk" would pass. Only white space may surround a document, and
// JSON allows no raw NUL anywhere.
bool has_bytes_the_reader_hides(std::string_view text);

Palette palette_from_color_map(const ColorMap& colors);

}  // namespace theme::detail
