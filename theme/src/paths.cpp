#include "theme/paths.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <textutil/text.hpp>

#include "theme/output.hpp"

namespace theme {
namespace {

std::string_view environment(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string_view{} : std::string_view{value};
}

std::optional<std::filesystem::path> password_database_home() {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384u);
    passwd entry{};
    passwd* found = nullptr;
    while (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE) {
        buffer.resize(buffer.size() * 2);
    }
    if (found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] == '\0') return std::nullopt;
    return std::filesystem::path(found->pw_dir);
}

std::optional<std::filesystem::path> home_dir() {
    if (const auto home = environment("HOME"); !home.empty()) return std::filesystem::path(home);
    return password_database_home();
}

}  // namespace

std::optional<std::filesystem::path> cache_dir() {
    if (const auto cache = environment("XDG_CACHE_HOME"); cache.starts_with('/')) {
        return std::filesystem::path(cache);
    }
    if (const auto home = home_dir()) return *home / ".cache";
    return std::nullopt;
}

std::filesystem::path theme_dir() {
    if (const auto runtime = environment("XDG_RUNTIME_DIR");
        !runtime.empty() && textutil::is_valid_utf8(runtime)) {
        return std::filesystem::path(runtime) / "lumo";
    }
    if (const auto cache = cache_dir()) return *cache / "lumo";
    return std::filesystem::path("/tmp") / "lumo";
}

std::filesystem::path wal_palette_file() {
    // With no home at all the tilde stays literal rather than guessing one; the
    // path is then relative to the working directory and usually just missing.
    const auto base = cache_dir().value_or(std::filesystem::path("~/.cache"));
    return base / "wal/colors.json";
}

std::filesystem::path output_palette_file(std::string_view output_name) {
    return theme_dir() / "palettes" / (sanitize_output_name(output_name) + ".json");
}

std::filesystem::path theme_file() {
    return theme_dir() / "theme.css";
}

std::filesystem::path output_themes_dir() {
    return theme_dir() / "themes";
}

}  // namespace theme
