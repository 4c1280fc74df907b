#pragma once
// Where palettes and theme files live. Every function reads the environment
// afresh, so changes take effect at the next lookup.

#include <filesystem>
#include <optional>
#include <string_view>

namespace theme {

// $XDG_CACHE_HOME when absolute, else the home directory's ".cache";
// nullopt when there is no home directory either.
std::optional<std::filesystem::path> cache_dir();

// The runtime theme directory the desktop's theme tooling writes into.
std::filesystem::path theme_dir();

std::filesystem::path wal_palette_file();
std::filesystem::path output_palette_file(std::string_view output_name);
std::filesystem::path theme_file();
std::filesystem::path output_themes_dir();

}  // namespace theme
