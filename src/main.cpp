#include "app/shell.hpp"
#include "cli/check.hpp"
#include "cli/command_line.hpp"
#include "logging/logging.hpp"

#include <cstdio>
#include <span>
#include <string>
#include <variant>

namespace {

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace

int main(int argc, char** argv) {
    namespace cli = glimgate::cli;
    const auto action = cli::parse_command_line(std::span<const char* const>(argv + 1, argv + argc));
    return std::visit(
        Overloaded{
            [&](const cli::action::RunGreeter&) {
                glimgate::logging::install_logging();
                glimgate::prefer_cairo_renderer_without_gpu();
                return glimgate::run_application(argc, argv);
            },
            [](const cli::action::ShowHelp&) {
                std::fputs(cli::help_text().c_str(), stdout);
                return cli::exit_ok;
            },
            [](const cli::action::ShowVersion&) {
                std::fputs(cli::version_text().c_str(), stdout);
                return cli::exit_ok;
            },
            [](const cli::action::Check&) {
                const auto report = cli::check_installation();
                for (const auto& line : report.lines) std::puts(line.c_str());
                return report.problems == 0 ? cli::exit_ok : cli::exit_problems;
            },
            [](const cli::action::Refuse& refusal) {
                std::fprintf(stderr, "glimgate: %s\nTry 'glimgate --help' for the options.\n", refusal.message.c_str());
                return cli::exit_usage;
            },
        },
        action);
}
