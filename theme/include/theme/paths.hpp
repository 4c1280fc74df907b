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

// The runtime theme directory the desktop's theme tooling writes into. Without a runtime or
// cache directory it is "lumo" in /tmp, used only when trusted (see owned_private_directory);
// otherwise a path where nothing can exist, so only built-in colours apply.
std::filesystem::path theme_dir();

// The wallpaper palette in the cache directory; nullopt when there is no cache directory.
std::optional<std::filesystem::path> wal_palette_file();
std::filesystem::path output_palette_file(std::string_view output_name);
std::filesystem::path theme_file();
std::filesystem::path output_themes_dir();

namespace detail {

// `directory` when it is a real directory (not a link) owned by this process's user and not
// writable by group or others; created with mode 0700 when absent. nullopt otherwise.
std::optional<std::filesystem::path> owned_private_directory(const std::filesystem::path& directory);

}  // namespace detail

}  // namespace theme
