/*
 * Checks the rules for remembered logins: which ids are accepted, how recording a login reorders
 * and limits the list, and how the record is written to text and read back. The record tests build
 * their data through remember_login, and the text tests feed format_choices into parse_choices, so
 * a change to the written form must be made on both sides and in the literals here. Refused input
 * leaves no trace: a rejected login keeps the record as it was, and damaged text yields nothing
 * rather than a partial record.
 */
#include "state/remembered.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace glimgate::state;

TEST(RememberedIds, OnlyPrintableUtf8OfSaneLength) {
    const struct {
        std::string id;
        bool valid;
    } cases[] = {
        {"alice", true},
        {"Zo\xC3\xAB", true},
        {"my session", true},
        {std::string(max_id_length, 'a'), true},
        {"", false},
        {std::string(max_id_length + 1, 'a'), false},
        {"a\tb", false},
        {"a\nb", false},
        {"a\rb", false},
        {std::string("a\0b", 3), false},
        {"a\x7F", false},
        {"a\xC2\x85", false},      // NEL
        {"a\xE2\x80\xA8", false},  // LINE SEPARATOR
        {"\xFF", false},
        {"\xC3", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_valid_id(c.id), c.valid) << c.id;
}

TEST(RememberedChoicesRecord, TheLatestLoginComesFirstAndEachAccountOnce) {
    RememberedChoices choices;
    EXPECT_TRUE(remember_login(choices, "alice", "sway"));
    EXPECT_TRUE(remember_login(choices, "bob", "gnome"));
    EXPECT_TRUE(remember_login(choices, "alice", "orv"));
    EXPECT_EQ(choices.last_user, "alice");
    // Alice logged in first and third, so her entry moves ahead of bob's and takes the newer
    // session instead of appearing twice.
    const decltype(choices.sessions) expected{{"alice", "orv"}, {"bob", "gnome"}};
    EXPECT_EQ(choices.sessions, expected);
    EXPECT_EQ(remembered_session(choices, "bob"), "gnome");
    EXPECT_EQ(remembered_session(choices, "carol"), std::nullopt);

    const auto before = choices;
    EXPECT_FALSE(remember_login(choices, "eve\n", "sway"));
    EXPECT_FALSE(remember_login(choices, "eve", ""));
    EXPECT_EQ(choices, before);
}

TEST(RememberedChoicesRecord, TheLeastRecentAccountsFallOff) {
    RememberedChoices choices;
    // The loop runs one past the limit, so u0, the oldest, is the one account pushed out and u1
    // becomes the oldest kept.
    for (std::size_t i = 0; i <= max_remembered_accounts; ++i) remember_login(choices, "u" + std::to_string(i), "s");
    EXPECT_EQ(choices.sessions.size(), max_remembered_accounts);
    EXPECT_EQ(remembered_session(choices, "u0"), std::nullopt);
    EXPECT_EQ(remembered_session(choices, "u1"), "s");
    EXPECT_EQ(parse_choices(format_choices(choices)), choices);
}

TEST(RememberedChoicesText, RoundTrips) {
    RememberedChoices choices;
    // A record with no logins must survive too, so the parser has to tell an empty record from
    // damaged text.
    EXPECT_EQ(parse_choices(format_choices(choices)), choices);
    remember_login(choices, "bob", "Plasma (X11)");
    remember_login(choices, "Zo\xC3\xAB", "sway");
    EXPECT_EQ(parse_choices(format_choices(choices)), choices);
    EXPECT_EQ(
        format_choices(choices),
        "glimgate remembered choices 1\nuser\tZo\xC3\xAB\nsession\tZo\xC3\xAB\tsway\nsession\tbob\tPlasma (X11)\n");
}

TEST(RememberedChoicesText, AnythingElseIsDamaged) {
    const std::string header = "glimgate remembered choices 1\n";
    const std::string cases[] = {
        "",
        "glimgate remembered choices 2\n",
        "user\talice\n",
        header + "\n",
        header + "user\talice\nuser\tbob\n",
        header + "user\n",
        header + "user\t\n",
        header + "user\talice\textra\n",
        header + "session\talice\n",
        header + "session\talice\tsway\tx\n",
        header + "session\talice\tsway\nsession\talice\tgnome\n",
        header + "session\talice\tsw\x01ay\n",
        header + "password\thunter2\n",
        header + "user alice\n",
        header + "user\t\xFF\n",
    };
    for (const auto& text : cases) EXPECT_EQ(parse_choices(text), std::nullopt) << text;

    std::string too_many = header;
    // Each line is valid by itself and each account distinct, so only the count, one over the
    // limit, makes this text damaged.
    for (std::size_t i = 0; i <= max_remembered_accounts; ++i) too_many += "session\tu" + std::to_string(i) + "\ts\n";
    EXPECT_EQ(parse_choices(too_many), std::nullopt);
}
