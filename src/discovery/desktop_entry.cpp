/*
 * Picks the few keys a session needs out of desktop-entry text in one pass over its lines. A group
 * header switches reading on or off, and keys count only inside the main group. Values are
 * gathered first and judged after the last line, so key order does not matter and a repeated Name
 * or Exec keeps its last value.
 */
#include "discovery/desktop_entry.hpp"

#include <textutil/text.hpp>

namespace glimgate::discovery {

namespace {

bool is_ascii_true(std::string_view value) {
    // The length test also keeps value[i] within bounds in the loop.
    if (value.size() != 4) return false;
    constexpr std::string_view word = "true";
    for (std::size_t i = 0; i < word.size(); ++i) {
        char c = value[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != word[i]) return false;
    }
    return true;
}

bool is_group_header(std::string_view line) { return line.size() >= 2 && line.front() == '[' && line.back() == ']'; }

}  // namespace

std::optional<DesktopEntry> parse_desktop_entry(std::string_view text) {
    std::optional<std::string> name;
    std::optional<std::string> exec;
    std::optional<std::string> try_exec;
    bool hidden = false;
    bool no_display = false;
    bool in_main_group = false;

    for (std::string_view line : textutil::split_lines(text)) {
        line = textutil::trim(line);
        if (line.empty() || line.front() == '#') continue;
        if (is_group_header(line)) {
            in_main_group = line == "[Desktop Entry]";
            continue;
        }
        if (!in_main_group) continue;
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view key = textutil::trim(line.substr(0, equals));
        // Only the first equals sign divides, so `Exec=env A=1 app` keeps `env A=1 app` whole.
        const std::string_view value = textutil::trim(line.substr(equals + 1));

        // Keys are compared whole, so a translated `Name[de]` does not replace the plain name.
        if (key == "Name") {
            name = std::string(value);
        } else if (key == "Exec") {
            exec = std::string(value);
        } else if (key == "Hidden") {
            hidden = is_ascii_true(value);
        } else if (key == "NoDisplay") {
            no_display = is_ascii_true(value);
        } else if (key == "TryExec" && !value.empty()) {
            try_exec = std::string(value);
        }
    }

    if (hidden || no_display || !name || !exec) return std::nullopt;
    return DesktopEntry{std::move(*name), std::move(*exec), std::move(try_exec)};
}

}  // namespace glimgate::discovery
