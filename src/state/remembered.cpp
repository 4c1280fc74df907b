/*
 * Keeps the choices in memory and turns them into text and back. The text is a header line, an
 * optional user line and one line per session, with fields parted by tabs. format_choices writes
 * ids unescaped and relies on is_valid_id having kept tabs and line breaks out, a check that
 * remember_login and parse_choices both make.
 */
#include "state/remembered.hpp"

#include <textutil/text.hpp>

#include <algorithm>

namespace glimgate::state {

namespace {

constexpr std::string_view header = "glimgate remembered choices 1";
constexpr char separator = '\t';

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029; }

// Empty fields are kept, so a line of "user" and a tab gives an empty second field, which
// is_valid_id then refuses. The views point into the caller's text and must not outlive it.
std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> out;
    for (;;) {
        const auto end = line.find(separator);
        out.push_back(line.substr(0, end));
        if (end == std::string_view::npos) return out;
        line.remove_prefix(end + 1);
    }
}

}  // namespace

bool is_valid_id(std::string_view id) {
    if (id.empty() || id.size() > max_id_length || !textutil::is_valid_utf8(id)) return false;
    // next_code_point moves pos forward, so the loop has no step of its own.
    for (std::size_t pos = 0; pos < id.size();)
        if (is_control(textutil::next_code_point(id, pos))) return false;
    return true;
}

bool remember_login(RememberedChoices& choices, std::string_view user, std::string_view session) {
    if (!is_valid_id(user) || !is_valid_id(session)) return false;
    choices.last_user = user;
    // Removing the account's old entry before the insert keeps it listed once and moves it to the
    // front: from bob, ann, a login by ann gives ann, bob. A 65th entry pushes out the last.
    std::erase_if(choices.sessions, [&](const auto& entry) { return entry.first == user; });
    choices.sessions.insert(choices.sessions.begin(), {std::string(user), std::string(session)});
    if (choices.sessions.size() > max_remembered_accounts) choices.sessions.resize(max_remembered_accounts);
    return true;
}

std::optional<std::string> remembered_session(const RememberedChoices& choices, std::string_view user) {
    const auto found = std::find_if(choices.sessions.begin(), choices.sessions.end(),
                                    [&](const auto& entry) { return entry.first == user; });
    if (found == choices.sessions.end()) return std::nullopt;
    return found->second;
}

// With valid ids and 64 sessions the longest text is 30 + 262 + 64 * 522 = 33700 bytes, within the
// 65536 that load_choices accepts.
std::string format_choices(const RememberedChoices& choices) {
    std::string text(header);
    text += '\n';
    if (!choices.last_user.empty()) text.append("user\t").append(choices.last_user).append("\n");
    for (const auto& [user, session] : choices.sessions)
        text.append("session\t").append(user).append("\t").append(session).append("\n");
    return text;
}

std::optional<RememberedChoices> parse_choices(std::string_view text) {
    if (!textutil::is_valid_utf8(text)) return std::nullopt;
    const auto lines = textutil::split_lines(text);
    if (lines.empty() || lines.front() != header) return std::nullopt;
    RememberedChoices choices;
    bool user_seen = false;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto parts = fields(lines[i]);
        // A second user line, a repeated account or a 65th session fails these tests, and the
        // whole text is then refused, not just that line.
        if (parts.size() == 2 && parts[0] == "user" && !user_seen && is_valid_id(parts[1])) {
            choices.last_user = parts[1];
            user_seen = true;
        } else if (parts.size() == 3 && parts[0] == "session" && is_valid_id(parts[1]) && is_valid_id(parts[2])
                   && !remembered_session(choices, parts[1]) && choices.sessions.size() < max_remembered_accounts) {
            choices.sessions.emplace_back(parts[1], parts[2]);
        } else {
            return std::nullopt;
        }
    }
    return choices;
}

}  // namespace glimgate::state
