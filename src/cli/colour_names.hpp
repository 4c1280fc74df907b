#pragma once
// The colour names a stylesheet uses (@name) and defines (@define-color name ...): a name
// nobody defines leaves its property unset, which GTK's parser does not report.

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace glimgate::cli {

struct ColourUse {
    std::string name;
    std::size_t line = 0;  // from 1

    bool operator==(const ColourUse&) const = default;
};

using ColourNames = std::set<std::string, std::less<>>;

ColourNames defined_colour_names(std::string_view css);

// Uses, in order, of names that neither the stylesheet nor `known` defines.
std::vector<ColourUse> undefined_colour_uses(std::string_view css, const ColourNames& known);

}  // namespace glimgate::cli
