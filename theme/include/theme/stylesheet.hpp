#pragma once
// The stylesheet that colours ordinary GTK widgets from a palette.

#include "theme/palette.hpp"

#include <string>
#include <string_view>

namespace theme {

// Colour definitions ("@define-color") followed by the widget rules.
std::string base_stylesheet(const Palette& palette);

// Replaces every "@name" colour reference with the palette's colour text,
// for providers attached to single widgets, which see no display-wide definitions.
std::string resolve_palette_refs(std::string_view css, const Palette& palette);

}  // namespace theme
