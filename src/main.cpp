/*
 * Parses the command line into one action and either runs the greeter or prints something and
 * exits. The session bus setting is changed first and its result is passed on to the private bus,
 * so those two calls belong in this order. Running the greeter returns the application's own
 * status; the other branches return the cli exit codes.
 */
#include "cli/check.hpp"
#include "cli/command_line.hpp"
#include "logging/logging.hpp"
#include "shell/private_bus.hpp"
#include "shell/renderer.hpp"
#include "shell/session_bus.hpp"
#include "shell/shell.hpp"

#include <cstdio>
#include <span>
#include <variant>

namespace {

namespace cli = glimgate::cli;

// The report is printed whether or not problems were found; only the exit status tells the two
// cases apart.
int check() {
    const auto report = cli::check_installation();
    for (const auto& line : report.lines) std::puts(line.c_str());
    return report.problems == 0 ? cli::exit_ok : cli::exit_problems;
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything asks GLib for the session bus: --check opens the display too.
    const auto bus_overrides = glimgate::never_autolaunch_session_bus();
    const auto action = cli::parse_command_line(std::span<const char* const>(argv + 1, argv + argc));
    if (std::holds_alternative<cli::action::RunGreeter>(action)) {
        glimgate::logging::install_logging();
        // Held in a named local so that it lives until run_application has returned.
        const auto private_bus = glimgate::use_private_bus(bus_overrides);
        // Has to precede run_application, because GTK settles on a renderer when a window is
        // realized.
        glimgate::prefer_cairo_renderer_without_gpu();
        return glimgate::run_application(argc, argv);
    }
    if (std::holds_alternative<cli::action::ShowHelp>(action)) {
        std::fputs(cli::help_text().c_str(), stdout);
        return cli::exit_ok;
    }
    if (std::holds_alternative<cli::action::ShowVersion>(action)) {
        std::fputs(cli::version_text().c_str(), stdout);
        return cli::exit_ok;
    }
    if (std::holds_alternative<cli::action::Check>(action)) return check();
    // The one alternative left; get_if, because nothing may throw out of main.
    const auto& refusal = *std::get_if<cli::action::Refuse>(&action);
    // Goes to stderr, so a caller reading stdout does not take the refusal for output.
    std::fprintf(stderr, "glimgate: %s\nTry 'glimgate --help' for the options.\n", refusal.message.c_str());
    return cli::exit_usage;
}
