#pragma once
// Finding the screen reader the login screen can start.

#include <optional>
#include <string>
#include <string_view>

namespace glimgate::discovery {

inline constexpr std::string_view screen_reader_program = "orca";

// Orca's path on the search path given (nullopt: unset); nullopt when it is not installed.
std::optional<std::string> find_screen_reader(std::optional<std::string_view> search_path);

// The same on the PATH variable.
std::optional<std::string> find_screen_reader();

}  // namespace glimgate::discovery
