#pragma once
// Per-output palettes: one palette file per monitor connector, and the
// ".css" trigger files that ask windows on an output to re-theme.

#include "theme/palette.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace theme {

// Keeps ASCII letters, digits, "-", "." and "_"; every other character
// (counted by code point) becomes "_". An empty name becomes "_".
std::string sanitize_output_name(std::string_view output_name);

// Accepts the nested pywal form and the flat form with "color1".."color6" at top level.
std::optional<Palette> palette_from_output_json(std::string_view text);

// The output's palette file, else the wallpaper palette, else the built-in one.
Palette output_palette(std::string_view output_name);

// The output name a changed file in the output themes directory refers to:
// the stem of a "<stem>.css" file name, nullopt for any other file.
std::optional<std::string> output_theme_stem(const std::filesystem::path& changed_file);

}  // namespace theme
