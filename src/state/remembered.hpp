#pragma once
// The choices the login screen remembers between runs when asked to: the account chosen
// last, and the session each account started last. Only ids are kept, never anything typed.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace glimgate::state {

struct RememberedChoices {
    std::string last_user;  // empty when none
    // (account, session id), the most recently started first; each account once.
    std::vector<std::pair<std::string, std::string>> sessions;

    bool operator==(const RememberedChoices&) const = default;
};

inline constexpr std::size_t max_id_length = 256;
// Enough for any machine's human accounts; the least recently used fall off.
inline constexpr std::size_t max_remembered_accounts = 64;

// An account or session id worth keeping: 1 to max_id_length bytes of UTF-8 without
// control characters (so neither tabs nor line breaks, which the file format needs).
bool is_valid_id(std::string_view id);

// Records a session that greetd accepted. False (and nothing changes) for an invalid id.
bool remember_login(RememberedChoices& choices, std::string_view user, std::string_view session);

std::optional<std::string> remembered_session(const RememberedChoices& choices, std::string_view user);

std::string format_choices(const RememberedChoices& choices);

// Nothing when the text is not exactly what format_choices writes (header, known lines,
// valid ids, no account twice, at most max_remembered_accounts).
std::optional<RememberedChoices> parse_choices(std::string_view text);

}  // namespace glimgate::state
