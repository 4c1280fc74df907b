/*
 * Produces the text at the top of the card. Configured text wins and is only trimmed; otherwise a
 * file of limited size is read, its escapes are replaced from a SystemNames, and the result is
 * trimmed the same way. The names are gathered separately, so expanding a text asks nothing of the
 * system.
 */
#include "login/greeting.hpp"

#include <textutil/text.hpp>

#include <sys/utsname.h>

#include <algorithm>
#include <string>
#include <vector>

namespace glimgate::login {

namespace {

// /etc/issue is a few lines; anything much larger is not meant for a login card.
constexpr std::size_t max_greeting_file = std::size_t{64} * 1024;

// The first line with the key directly before its equals sign wins. One matching pair of quotes is
// removed, then backslashes are resolved: "A \"B\"" becomes A "B". A missing key gives an empty
// string.
std::string os_release_value(std::string_view text, std::string_view key) {
    for (const auto line : textutil::split_lines(text)) {
        // The size test comes first because line[key.size()] must exist.
        if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != '=') continue;
        std::string_view value = line.substr(key.size() + 1);
        // At least two characters are required, or a lone quote would count as both the opening
        // and the closing one.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        std::string unquoted;
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (value[i] == '\\' && i + 1 < value.size()) ++i;
            unquoted += value[i];
        }
        return unquoted;
    }
    return {};
}

std::string trimmed_lines(std::string_view text) {
    auto lines = textutil::split_lines(text);
    const auto blank = [](std::string_view line) { return textutil::trim(line).empty(); };
    while (!lines.empty() && blank(lines.back())) lines.pop_back();
    const auto first = std::find_if_not(lines.begin(), lines.end(), blank);
    lines.erase(lines.begin(), first);
    // Blank lines inside the text count towards the limit; those around it are already gone.
    if (lines.size() > static_cast<std::size_t>(greeting_max_lines)) lines.resize(greeting_max_lines);
    std::string joined;
    for (const auto line : lines) {
        // The first line left is not blank, so joined is filled from then on and blank lines
        // between paragraphs keep their newline.
        if (!joined.empty()) joined += '\n';
        std::string_view kept = line;
        while (!kept.empty() && (kept.back() == ' ' || kept.back() == '\t')) kept.remove_suffix(1);
        joined += kept;
    }
    return joined;
}

}  // namespace

SystemNames this_system(std::string_view os_release) {
    SystemNames names;
    utsname uts{};
    // If uname fails the names stay empty, and their escapes then expand to nothing.
    if (uname(&uts) == 0) {
        names = {uts.sysname, uts.nodename, uts.release, uts.version, uts.machine, {}, {}};
    }
    if (auto text = textutil::read_utf8_file(std::string(os_release))) {
        names.pretty_name = os_release_value(*text, "PRETTY_NAME");
        // Moved only once PRETTY_NAME has been read out of it.
        names.os_release = std::move(*text);
    }
    if (names.pretty_name.empty()) names.pretty_name = names.sysname;
    return names;
}

std::string expand_issue_escapes(std::string_view text, const SystemNames& names) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // Raw terminal control (colour sequences, bells) has no place in a label.
        if (byte < 0x20 && text[i] != '\n' && text[i] != '\t') continue;
        // A backslash that ends the text has nothing to escape and is copied.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char escape = text[++i];
        // An argument in braces belongs to the escape (\4{eth0}, \S{VERSION}, \e{red}).
        std::string_view argument;
        // After a double backslash a brace is ordinary text. Without a closing brace the argument
        // stays empty and the brace is shown as text.
        if (escape != '\\' && i + 1 < text.size() && text[i + 1] == '{') {
            if (const auto close = text.find('}', i + 1); close != std::string_view::npos) {
                argument = text.substr(i + 2, close - i - 2);
                // In \4{eth0} the argument is eth0 and i now stands on the closing brace, which
                // the loop then steps past.
                i = close;
            }
        }
        switch (escape) {
            case 's': out += names.sysname; break;
            case 'n': out += names.nodename; break;
            case 'r': out += names.release; break;
            case 'v': out += names.version; break;
            case 'm': out += names.machine; break;
            // A key that os-release lacks adds nothing; only an empty argument means the pretty
            // name.
            case 'S': out += argument.empty() ? names.pretty_name : os_release_value(names.os_release, argument); break;
            case '\\': out += '\\'; break;
            default:
                // Not an escape: a backslash before a character of another script stays, so the
                // text stays whole UTF-8.
                if (static_cast<unsigned char>(escape) >= 0x80) {
                    out += '\\';
                    // This is only the first byte of the character; the loop copies the rest as
                    // ordinary text.
                    out += escape;
                }
                break;  // otherwise an escape about a terminal or the moment: left out
        }
    }
    return out;
}

std::string greeting_text(const config::Greeting& greeting, const SystemNames& names) {
    // Text made up of blanks alone counts as unset, so the file gets its turn.
    if (!textutil::trim(greeting.text).empty()) return trimmed_lines(greeting.text);
    if (greeting.file.empty()) return {};
    std::error_code error;
    // With the error_code overload a missing file means no greeting rather than an exception.
    const auto size = std::filesystem::file_size(greeting.file, error);
    if (error || size > max_greeting_file) return {};
    const auto text = textutil::read_utf8_file(greeting.file);
    // Expansion comes before trimming, so a line holding nothing but a dropped escape becomes
    // blank and goes too when it is at either end.
    return text ? trimmed_lines(expand_issue_escapes(*text, names)) : std::string();
}

}  // namespace glimgate::login
