/*
 * Turns the arguments into exactly one Action and supplies the texts for help and version. Parsing
 * prints nothing and does not exit: a refusal carries its message back, and the caller acts on the
 * variant.
 */
#include "cli/command_line.hpp"

#include <fmt/format.h>

#include <string_view>

namespace glimgate::cli {

Action parse_command_line(std::span<const char* const> arguments) {
    if (arguments.empty()) return action::RunGreeter{};
    const std::string_view first = arguments.front();
    // The count is checked before any option is recognised, so "--help --check" is refused with
    // "got 2 arguments" and neither option wins.
    if (arguments.size() > 1)
        return action::Refuse{fmt::format("takes one option, got {} arguments", arguments.size())};
    if (first == "-h" || first == "--help") return action::ShowHelp{};
    if (first == "-V" || first == "--version") return action::ShowVersion{};
    if (first == "-c" || first == "--check") return action::Check{};
    // Comes after the known options, which also start with a dash. A lone "-" ends here too, while
    // an empty argument falls through to the refusal below.
    if (first.starts_with('-')) return action::Refuse{fmt::format("unknown option '{}'", first)};
    return action::Refuse{fmt::format("unexpected argument '{}': glimgate opens no files", first)};
}

std::string help_text() {
    // The text starts directly after the opening parenthesis, so no blank line precedes "Usage";
    // line breaks and indentation inside the literal are printed exactly as typed.
    return R"(Usage: glimgate [OPTION]
A graphical login screen for the greetd login daemon. greetd starts it inside a
Wayland compositor such as cage or sway; without an option it shows the login screen.

Options:
  -c, --check     read the configuration as the greeter would, find the sessions and
                  accounts, load the wallpaper and the user stylesheet, and print what
                  was found and every problem; exit 1 when there is a problem
  -h, --help      print this help and exit
  -V, --version   print the version and exit

Environment:
  GREETD_SOCK      greetd's control socket (set by greetd)
  GLIMGATE_CONFIG  the configuration file to read, instead of /etc/greetd/glimgate.toml
                   or $XDG_CONFIG_HOME/glimgate/glimgate.toml
  XDG_CONFIG_HOME, HOME
                   the per-user folder of glimgate.toml and style.css
  XDG_RUNTIME_DIR, XDG_CACHE_HOME
                   palette and theme files
  PATH             where TryExec programs and the X11 starter are looked for
  GLIMGATE_LOG     log filter, e.g. glimgate=debug (errors only by default)
  NO_COLOR         plain log lines
  GSK_RENDERER     GTK's renderer; cairo is chosen when there is no GPU

Exit status: 0 on success, 1 when --check found a problem, 2 for a wrong command line.
See glimgate(1) and glimgate.toml(5).
)";
}

// Ends with its own newline, as the help text does.
std::string version_text() { return fmt::format("glimgate {}\n", GLIMGATE_VERSION); }

}  // namespace glimgate::cli
