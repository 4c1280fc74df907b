/*
 * Checks, from tables of cases, how a row in the account or session list becomes a pick and how a
 * typed command becomes words or a refusal. Optional rows before or after the listed ones move the
 * positions, and a position past the end must pick nothing. The functions take plain values, so no
 * window is needed.
 */
#include "login/list_picks.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace glimgate::login;

namespace {
// What GTK reports as the position when no row is selected. It must fall through to Nothing, like
// a row past the end.
constexpr std::uint32_t no_selection = std::numeric_limits<std::uint32_t>::max();
}

// The row for another account, when there is one, comes right after the listed accounts: row 2 of
// two accounts, or row 0 when none are listed.
TEST(ListPicks, AccountPositions) {
    const struct {
        std::size_t accounts;
        bool other;
        std::uint32_t position;
        AccountPick expected;
    } cases[] = {
        {2, false, 0, pick::Listed{0}}, {2, false, 1, pick::Listed{1}},
        {2, false, 2, pick::Nothing{}}, {2, true, 1, pick::Listed{1}},
        {2, true, 2, pick::Typed{}},    {2, true, 3, pick::Nothing{}},
        {1, true, 1, pick::Typed{}},    {2, true, no_selection, pick::Nothing{}},
        {0, true, 0, pick::Typed{}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pick_account(c.accounts, c.other, c.position), c.expected)
            << c.accounts << " accounts, other " << c.other << ", position " << c.position;
}

// Listed holds an index into the sessions, not the row. With two sessions and both extra rows, row
// 0 is the last used, rows 1 and 2 are sessions 0 and 1, row 3 is the typed command and row 4 is
// nothing.
TEST(ListPicks, SessionPositions) {
    const struct {
        SessionListShape shape;
        std::uint32_t position;
        SessionPick expected;
    } cases[] = {
        {{2, false, false}, 1, pick::Listed{1}},
        {{2, false, false}, 2, pick::Nothing{}},
        {{2, false, true}, 2, pick::Typed{}},
        {{2, false, true}, 3, pick::Nothing{}},
        {{2, true, false}, 0, pick::LastUsed{}},
        {{2, true, false}, 2, pick::Listed{1}},
        {{2, true, false}, 3, pick::Nothing{}},
        {{2, true, true}, 1, pick::Listed{0}},
        {{2, true, true}, 3, pick::Typed{}},
        {{2, true, true}, 4, pick::Nothing{}},
        {{2, true, true}, no_selection, pick::Nothing{}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pick_session(c.shape, c.position), c.expected)
            << c.shape.sessions << " sessions, last used " << c.shape.last_used_first << ", command "
            << c.shape.command_last << ", position " << c.position;
}

TEST(ListPicks, TypedCommandsAreSplitWithNothingDroppedOrRefusedWithAText) {
    using Words = std::vector<std::string>;
    const struct {
        const char* typed;
        std::variant<Words, CommandRefused> expected;
    } cases[] = {
        {"sway", Words{"sway"}},
        {"  env  XDG_SESSION_TYPE=wayland 'my sway' --debug ",
         Words{"env", "XDG_SESSION_TYPE=wayland", "my sway", "--debug"}},
        {"printf %U 100%% \"a b\"\\ c", Words{"printf", "%U", "100%%", "a b c"}},
        {"sh -c 'exec sway; echo'", Words{"sh", "-c", "exec sway; echo"}},
        {"$HOME/bin/start ~ *", Words{"$HOME/bin/start", "~", "*"}},  // no shell: written as typed
        {"", CommandRefused{empty_command_text}},
        {" \t\u00A0", CommandRefused{empty_command_text}},
        {"''", CommandRefused{empty_command_text}},
        {"sway -c 'my config", CommandRefused{open_quote_command_text}},
        {"\"", CommandRefused{open_quote_command_text}},
    };
    for (const auto& c : cases) EXPECT_EQ(typed_session_command(c.typed), c.expected) << c.typed;
}
