/*
 * Turns drop-down positions into picks and a typed command into an argument vector. A position
 * past the listed items is the typing entry if the list has one, otherwise Nothing.
 */
#include "login/list_picks.hpp"

#include "discovery/exec_line.hpp"

#include <utility>

namespace glimgate::login {

AccountPick pick_account(std::size_t accounts, bool other_last, std::uint32_t position) {
    if (position < accounts) return pick::Listed{position};
    if (other_last && position == accounts) return pick::Typed{};
    return pick::Nothing{};
}

SessionPick pick_session(SessionListShape shape, std::uint32_t position) {
    std::size_t index = position;
    // With "Last used" first, three sessions and a command entry, position 0 is LastUsed, 1 to 3
    // are Listed 0 to 2, 4 is Typed and 5 Nothing.
    if (shape.last_used_first) {
        if (position == 0) return pick::LastUsed{};
        --index;
    }
    if (index < shape.sessions) return pick::Listed{index};
    if (shape.command_last && index == shape.sessions) return pick::Typed{};
    return pick::Nothing{};
}

std::variant<std::vector<std::string>, CommandRefused> typed_session_command(std::string_view text) {
    auto split = discovery::split_words(text);
    if (split.quote_left_open) return CommandRefused{open_quote_command_text};
    if (split.words.empty()) return CommandRefused{empty_command_text};
    return std::move(split.words);
}

}  // namespace glimgate::login
