#pragma once
// What a position picked in the card's drop-downs stands for. Besides the listed accounts and
// sessions, a list may end with an entry where the person types the name or the command instead,
// and the session list of a typed name may start with "Last used".

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace glimgate::login {

// Last in the account list when typing an unlisted account's name is offered.
inline constexpr const char* other_account_text = "Other\u2026";
// Last in the session list when typing the command that starts the session is offered.
inline constexpr const char* command_entry_text = "Command\u2026";

namespace pick {
struct Listed {
    std::size_t index;  // into the accounts or the sessions
    bool operator==(const Listed&) const = default;
};
struct Typed {  // "Other…" or "Command…"
    bool operator==(const Typed&) const = default;
};
struct LastUsed {
    bool operator==(const LastUsed&) const = default;
};
struct Nothing {  // beyond the list, or GTK's "no selection"
    bool operator==(const Nothing&) const = default;
};
}  // namespace pick

using AccountPick = std::variant<pick::Nothing, pick::Listed, pick::Typed>;
using SessionPick = std::variant<pick::Nothing, pick::Listed, pick::Typed, pick::LastUsed>;

AccountPick pick_account(std::size_t accounts, bool other_last, std::uint32_t position);

struct SessionListShape {
    std::size_t sessions = 0;
    bool last_used_first = false;
    bool command_last = false;
};

SessionPick pick_session(SessionListShape shape, std::uint32_t position);

// A typed command that is not sent: what the card says instead.
struct CommandRefused {
    std::string text;
    bool operator==(const CommandRefused&) const = default;
};

inline constexpr const char* empty_command_text = "Type the command that starts your session";
inline constexpr const char* open_quote_command_text = "The command has a quote that is not closed";

// The argument vector greetd starts for a typed command, split as a desktop entry's command is
// but with nothing dropped: no shell is put in between, so what a shell would do is written out.
std::variant<std::vector<std::string>, CommandRefused> typed_session_command(std::string_view text);

}  // namespace glimgate::login
