#pragma once
// Turning a desktop entry's `Exec` value into an argument vector.

#include <string>
#include <string_view>
#include <vector>

namespace glimgate::discovery {

// Shell-like word splitting (quotes, backslashes, Unicode white space), then
// field codes such as "%U" dropped and "%%" reduced to "%".
std::vector<std::string> split_exec(std::string_view exec);

}  // namespace glimgate::discovery
