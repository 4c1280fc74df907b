#pragma once
// Whether the program named by a desktop entry's `TryExec` is installed, and where.

#include <optional>
#include <string>
#include <string_view>

namespace glimgate::discovery {

// A value with a "/" is a path; a bare name is looked up in the PATH variable.
bool try_exec_found(std::string_view program);

// The same, with the search path given instead of read from the environment;
// nullopt stands for an unset PATH.
bool try_exec_found(std::string_view program, std::optional<std::string_view> search_path);

// Where the program is: the path as given, or the first match on the search path.
std::optional<std::string> find_executable(std::string_view program, std::optional<std::string_view> search_path);

}  // namespace glimgate::discovery
