/*
 * Works out where palettes, stylesheets and caches live, from the environment, the home directory
 * and fixed fallbacks. theme_dir tries the runtime directory, then the cache directory, then a
 * private directory under /tmp, and last a path where nothing can exist, so callers get a path in
 * any case. The file functions build on theme_dir or cache_dir and read the environment at each
 * call, so results can change while the program runs.
 */
#include "theme/paths.hpp"

#include "theme/output.hpp"
#include <textutil/text.hpp>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace theme {
namespace {

std::string_view environment(const char* name) {
    const char* value = std::getenv(name);
    // An unset variable and an empty one look the same to callers. The view points into the
    // environment, so it must be used before the variable changes.
    return value == nullptr ? std::string_view{} : std::string_view{value};
}

std::optional<std::filesystem::path> password_database_home() {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384u);
    passwd entry{};
    passwd* found = nullptr;
    // ERANGE means the buffer is too small, so it is doubled, for example from 16384 to 32768
    // bytes, and the lookup runs again.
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

// Below a device node: nothing can be read from it or created in it.
const std::filesystem::path unreachable_directory = "/dev/null/lumo";

}  // namespace

namespace detail {

std::optional<std::filesystem::path> owned_private_directory(const std::filesystem::path& directory) {
    // A name that already exists passes here, and the checks below decide whether it will do.
    if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
    struct stat info {};
    // lstat does not follow a symbolic link, so a link at this name fails the directory test even
    // when it points to a directory.
    if (::lstat(directory.c_str(), &info) != 0) return std::nullopt;
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) return std::nullopt;
    // Mode 0755 passes, 0775 does not.
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return std::nullopt;
    return directory;
}

}  // namespace detail

std::optional<std::filesystem::path> cache_dir() {
    if (const auto cache = environment("XDG_CACHE_HOME"); cache.starts_with('/')) {
        return std::filesystem::path(cache);
    }
    if (const auto home = home_dir()) return *home / ".cache";
    return std::nullopt;
}

std::filesystem::path theme_dir() {
    if (const auto runtime = environment("XDG_RUNTIME_DIR"); !runtime.empty() && textutil::is_valid_utf8(runtime)) {
        return std::filesystem::path(runtime) / "lumo";
    }
    if (const auto cache = cache_dir()) return *cache / "lumo";
    // Any local account may create this name first; its files would then restyle the login screen.
    if (auto shared = detail::owned_private_directory(std::filesystem::path("/tmp") / "lumo")) return *shared;
    return unreachable_directory;
}

std::optional<std::filesystem::path> wal_palette_file() {
    const auto base = cache_dir();
    if (!base) return std::nullopt;
    return *base / "wal/colors.json";
}

std::filesystem::path output_palette_file(std::string_view output_name) {
    return theme_dir() / "palettes" / (sanitize_output_name(output_name) + ".json");
}

std::filesystem::path theme_file() { return theme_dir() / "theme.css"; }

std::filesystem::path output_themes_dir() { return theme_dir() / "themes"; }

}  // namespace theme
