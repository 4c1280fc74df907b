/*
 * Sends arbitrary text to the command splitter by two routes, through a parsed desktop entry and
 * directly, and checks the program name each time.
 */
#include "discovery/desktop_entry.hpp"

#include "discovery/exec_line.hpp"
#include "property.hpp"

using namespace glimgate::discovery;
using glimgate_fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto text = glimgate_fuzz::as_text(data, size);
    if (const auto entry = parse_desktop_entry(text)) {
        const auto arguments = split_exec(entry->exec);
        // An empty list is a valid result; if there are arguments, the first must not be empty.
        require(arguments.empty() || !arguments.front().empty(), "a split command never has an empty program");
    }
    // The whole input as one Exec value too: most inputs are not entries.
    const auto arguments = split_exec(text);
    require(arguments.empty() || !arguments.front().empty(), "a split command never has an empty program");
    return 0;
}
