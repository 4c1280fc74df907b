#pragma once
// Texts from other programs made safe to put on screen: nothing in them can break
// the layout, hide characters or reorder what follows.

#include <cstddef>
#include <string>
#include <string_view>

namespace textutil {

// At most `max_characters` code points (then an ellipsis), as valid UTF-8. Line feeds
// stay when `keep_line_breaks` (CR LF and lone CR count as one), otherwise they become
// spaces; tabs become spaces; every other control character and invalid byte shows as
// U+FFFD; bidirectional embeddings, overrides, isolates and marks are removed.
std::string displayable(std::string_view text, std::size_t max_characters, bool keep_line_breaks);

}  // namespace textutil
