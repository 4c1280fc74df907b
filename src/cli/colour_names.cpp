/*
 * Scans stylesheet text for @words in one pass and splits them into colour definitions and colour
 * uses. Both public functions run the same scanner: one keeps the names that follow @define-color,
 * the other drops definitions, at-rules and known names and reports the rest with their lines. The
 * stylesheet's own definitions are collected before its uses are judged, so a colour may be used
 * above the line that defines it.
 */
#include "cli/colour_names.hpp"

#include <array>

namespace glimgate::cli {

namespace {

// At-rules, not colours.
constexpr std::array at_rules{"import", "keyframes", "media", "font-face", "charset", "namespace", "supports", "page"};

bool is_name_byte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes from 0x80 up belong to multi-byte UTF-8 characters, so a non-ASCII name stays whole.
    // The cast matters because plain char may be signed.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'
           || byte >= 0x80;
}

struct AtWord {
    std::string name;
    std::size_t line;
    bool defines;  // the name after @define-color
};

// Every @word outside comments and strings, with @define-color replaced by the name it defines.
std::vector<AtWord> at_words(std::string_view css) {
    std::vector<AtWord> words;
    std::size_t line = 1;
    const auto read_name = [&](std::size_t& at) {
        const std::size_t start = at;
        while (at < css.size() && is_name_byte(css[at])) ++at;
        return std::string(css.substr(start, at - start));
    };
    for (std::size_t at = 0; at < css.size();) {
        const char c = css[at];
        if (c == '\n') {
            ++line;
            ++at;
        } else if (css.substr(at, 2) == "/*") {
            // An unterminated comment swallows the rest of the text.
            const auto end = css.find("*/", at + 2);
            const auto stop = end == std::string_view::npos ? css.size() : end + 2;
            for (; at < stop; ++at)
                if (css[at] == '\n') ++line;
        } else if (c == '"' || c == '\'') {
            for (++at; at < css.size() && css[at] != c; ++at) {
                // Steps over the escaped byte so that \" does not end the string; the next line
                // checks the bound again because this step may reach the end.
                if (css[at] == '\\') ++at;
                if (at < css.size() && css[at] == '\n') ++line;
            }
            ++at;
        } else if (c == '@') {
            ++at;
            std::string name = read_name(at);
            if (name == "define-color") {
                while (at < css.size() && (css[at] == ' ' || css[at] == '\t')) ++at;
                // Only the name is consumed here. The value is scanned as ordinary text, so
                // "@define-color a @b;" gives a definition of a and a use of b.
                name = read_name(at);
                if (!name.empty()) words.push_back({std::move(name), line, true});
            } else if (!name.empty()) {
                words.push_back({std::move(name), line, false});
            }
        } else {
            ++at;
        }
    }
    return words;
}

bool is_at_rule(std::string_view name) {
    for (const char* rule : at_rules)
        if (name == rule) return true;
    return false;
}

}  // namespace

ColourNames defined_colour_names(std::string_view css) {
    ColourNames names;
    for (auto& word : at_words(css))
        if (word.defines) names.insert(std::move(word.name));
    return names;
}

std::vector<ColourUse> undefined_colour_uses(std::string_view css, const ColourNames& known) {
    const ColourNames own = defined_colour_names(css);
    std::vector<ColourUse> uses;
    for (auto& word : at_words(css)) {
        if (word.defines || is_at_rule(word.name) || known.count(word.name) > 0 || own.count(word.name) > 0) continue;
        uses.push_back({std::move(word.name), word.line});
    }
    return uses;
}

}  // namespace glimgate::cli
