/*
 * Checks that SecretText counts positions in characters and leaves no old bytes behind in memory.
 * A table of inserts and erases drives one parameterised test. The others take a raw pointer into
 * the buffer, change or move the text, and then look at that same memory or compare addresses.
 */
#include "greetd/secret_text.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <string>
#include <utility>
#include <vector>

using glimgate::greetd::SecretText;

namespace {

// Stands for an end beyond any text, which erase_characters() has to cut down to the real length.
constexpr std::size_t to_end = std::numeric_limits<std::size_t>::max();

struct EditCase {
    const char* name;
    std::string start;
    enum class Kind { Insert, Erase } kind;
    std::size_t from;
    std::size_t to;  // erase only
    std::string inserted;
    std::string expected;
};

class Editing : public ::testing::TestWithParam<EditCase> {};

TEST_P(Editing, CountsCharactersNotBytes) {
    const auto& edit = GetParam();
    SecretText text(edit.start);
    if (edit.kind == EditCase::Kind::Insert) text.insert_at_character(edit.from, edit.inserted);
    else text.erase_characters(edit.from, edit.to);
    EXPECT_EQ(text.view(), edit.expected);
}

using Kind = EditCase::Kind;
// In insert_after_multibyte, character 1 is byte 2; inserting at byte 1 would split the first
// letter. The lambda at the end turns each case's name into its test name, so names must stay
// unique.
INSTANTIATE_TEST_SUITE_P(Edits, Editing,
                         ::testing::Values(EditCase{"insert_into_empty", "", Kind::Insert, 0, 0, "ab", "ab"},
                                           EditCase{"insert_at_start", "bc", Kind::Insert, 0, 0, "a", "abc"},
                                           EditCase{"insert_after_multibyte", "\u00e9\u20ac", Kind::Insert, 1, 0, "x",
                                                    "\u00e9x\u20ac"},
                                           EditCase{"insert_past_end_appends", "ab", Kind::Insert, 9, 0, "c", "abc"},
                                           EditCase{"erase_middle", "a\u00e9b", Kind::Erase, 1, 2, "", "ab"},
                                           EditCase{"erase_to_end", "abc\U0001F600", Kind::Erase, 1, to_end, "", "a"},
                                           EditCase{"erase_nothing", "abc", Kind::Erase, 2, 2, "", "abc"},
                                           EditCase{"erase_beyond_end", "abc", Kind::Erase, 5, 9, "", "abc"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SecretText, AMoveHandsOverTheBytesAndLeavesNothing) {
    // A std::string commonly keeps a short text inside the object, where a move has to copy it, so
    // both lengths must show the same address afterwards.
    for (const std::string typed : {"short", "a-passphrase-longer-than-any-small-string-buffer"}) {
        SecretText original(typed);
        const char* where = original.view().data();
        SecretText moved(std::move(original));
        EXPECT_EQ(moved.view(), typed);
        EXPECT_EQ(moved.view().data(), where) << "the bytes were copied, not handed over";
        EXPECT_TRUE(original.empty());  // NOLINT(bugprone-use-after-move): what a move leaves is the point
        EXPECT_EQ(original.view().data(), nullptr);
    }
}

TEST(SecretText, ClearingWipesTheBytesItHeld) {
    SecretText text("wipe-me");
    text.reserve(64);
    // Taken after reserve(), which may move the text to another buffer.
    const char* where = text.view().data();
    text.clear();
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(std::string(where, 7), std::string(7, '\0'));
}

TEST(SecretText, ErasingWipesTheTailLeftBehind) {
    SecretText text("keepGONE");
    const char* where = text.view().data();
    text.erase_characters(4, to_end);
    EXPECT_EQ(text.view(), "keep");
    // "GONE" began at byte 4, so these four bytes are the cut-off tail and must now be zero.
    EXPECT_EQ(std::string(where + 4, 4), std::string(4, '\0'));
}

TEST(SecretText, ACopyIsItsOwn) {
    SecretText original("answer");
    SecretText copy(original);
    original.clear();
    EXPECT_EQ(copy.view(), "answer");
    EXPECT_NE(copy.view().data(), original.view().data());
}

}  // namespace
