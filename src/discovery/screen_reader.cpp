/*
 * Looks the screen reader up through find_executable, passing an unset PATH on as nullopt rather
 * than as an empty search path, which would mean the current directory.
 */
#include "discovery/screen_reader.hpp"

#include "discovery/try_exec.hpp"

#include <cstdlib>

namespace glimgate::discovery {

std::optional<std::string> find_screen_reader(std::optional<std::string_view> search_path) {
    return find_executable(screen_reader_program, search_path);
}

std::optional<std::string> find_screen_reader() {
    const char* path = std::getenv("PATH");
    return find_screen_reader(path ? std::optional<std::string_view>(path) : std::nullopt);
}

}  // namespace glimgate::discovery
