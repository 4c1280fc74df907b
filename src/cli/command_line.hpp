#pragma once
// The greeter's own options. Anything else on the command line is refused, so a
// typing mistake in greetd's configuration shows up instead of being passed on.

#include <span>
#include <string>
#include <variant>

namespace glimgate::cli {

namespace action {
struct RunGreeter {};
struct ShowHelp {};
struct ShowVersion {};
struct Check {};
struct Refuse {
    std::string message;  // one line, without the program name
};
}  // namespace action

using Action = std::variant<action::RunGreeter, action::ShowHelp, action::ShowVersion, action::Check, action::Refuse>;

// `arguments` excludes the program name.
Action parse_command_line(std::span<const char* const> arguments);

std::string help_text();
std::string version_text();

// Exit statuses of the options.
inline constexpr int exit_ok = 0;
inline constexpr int exit_problems = 1;
inline constexpr int exit_usage = 2;

}  // namespace glimgate::cli
