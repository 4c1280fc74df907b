/*
 * Resolves a program name to an executable regular file. The lookups all end in find_executable,
 * which takes a name with a slash as a path and otherwise tries the search path's directories in
 * order; try_exec_found keeps only whether that succeeded.
 */
#include "discovery/try_exec.hpp"

#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace glimgate::discovery {

namespace {

// Any execute bit counts: the greeter's own user is not the one who will run it.
bool is_executable_file(const std::string& path) {
    struct stat info {};
    // stat follows links, so a link to an executable counts and a dangling one fails here.
    if (::stat(path.c_str(), &info) != 0) return false;
    return S_ISREG(info.st_mode) && (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
}

}  // namespace

std::optional<std::string> find_executable(std::string_view program, std::optional<std::string_view> search_path) {
    // A NUL would silently cut the name short in the system call.
    if (program.find('\0') != std::string_view::npos) return std::nullopt;
    if (program.find('/') != std::string_view::npos) {
        if (is_executable_file(std::string(program))) return std::string(program);
        return std::nullopt;
    }
    if (!search_path) return std::nullopt;

    std::string_view rest = *search_path;
    for (;;) {
        const auto colon = rest.find(':');
        // When no colon is left, the count is npos and substr takes the whole rest.
        const std::string_view dir = rest.substr(0, colon);
        // An empty directory means the current one: `:/usr/bin` tries `orca` and then
        // `/usr/bin/orca`.
        const std::string candidate =
            dir.empty() ? std::string(program) : std::string(dir) + "/" + std::string(program);
        if (is_executable_file(candidate)) return candidate;
        // Checked after the candidate, so the last directory is tried too.
        if (colon == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(colon + 1);
    }
}

bool try_exec_found(std::string_view program, std::optional<std::string_view> search_path) {
    return find_executable(program, search_path).has_value();
}

bool try_exec_found(std::string_view program) {
    const char* path = std::getenv("PATH");
    return try_exec_found(program, path ? std::optional<std::string_view>(path) : std::nullopt);
}

}  // namespace glimgate::discovery
