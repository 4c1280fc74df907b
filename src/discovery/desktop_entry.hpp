#pragma once
// Reading one session desktop-entry file.

#include <optional>
#include <string>
#include <string_view>

namespace glimgate::discovery {

struct DesktopEntry {
    std::string name;
    std::string exec;
    std::optional<std::string> try_exec;
};

// Nothing when the entry is hidden, not for display, or lacks `Name` or `Exec`
// in its "[Desktop Entry]" group.
std::optional<DesktopEntry> parse_desktop_entry(std::string_view text);

}  // namespace glimgate::discovery
