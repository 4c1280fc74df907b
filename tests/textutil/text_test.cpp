/*
 * Exercises the text helpers through tables of inputs and exact outputs, mostly at the edges:
 * multi-byte white space, malformed UTF-8, numeric limits and unreadable paths. The last test
 * covers the cleaning of text for display, where one call replaces, removes and shortens
 * characters. Only the file reading test touches the disk, under the test framework's temporary
 * directory.
 */
#include <textutil/display.hpp>
#include <textutil/text.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using textutil::split_lines;
using textutil::trim;

TEST(Text, TrimRemovesUnicodeWhiteSpaceOnly) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"  a b  ", "a b"},
        {"\t\r\n x\v\f", "x"},
        {"\u00A0name\u3000", "name"},
        {"\u0085\u2000\u200A\u2028\u2029\u202F\u205F\u1680x", "x"},
        {"\u200Bx\u200B", "\u200Bx\u200B"},  // zero-width space is not White_Space
        {"   ", ""},
        {"", ""},
        {"é", "é"},
    };
    for (const auto& c : cases) EXPECT_EQ(trim(c.in), c.out) << c.in;
}

// A CR goes only when an LF follows directly, so those in "a\rb" and "tail\r" survive.
TEST(Text, SplitLinesAtLineFeedsDroppingCarriageReturnBeforeIt) {
    using V = std::vector<std::string_view>;
    EXPECT_EQ(split_lines("a\nb"), (V{"a", "b"}));
    EXPECT_EQ(split_lines("a\r\nb\r\n"), (V{"a", "b"}));
    EXPECT_EQ(split_lines("a\n\nb\n"), (V{"a", "", "b"}));
    EXPECT_EQ(split_lines("a\rb"), (V{"a\rb"}));
    EXPECT_EQ(split_lines("tail\r"), (V{"tail\r"}));
    // Empty text has no lines at all, whereas a lone LF ends one empty line.
    EXPECT_EQ(split_lines(""), V{});
    EXPECT_EQ(split_lines("\n"), (V{""}));
}

TEST(Text, SplitWhitespace) {
    using V = std::vector<std::string_view>;
    // U+00A0 and the space after it form one gap, so no empty word appears between them; "#" gets
    // no comment handling.
    EXPECT_EQ(textutil::split_whitespace("  UID_MIN\u00A0 500 # x"), (V{"UID_MIN", "500", "#", "x"}));
    EXPECT_EQ(textutil::split_whitespace(" \t "), V{});
}

TEST(Text, Utf8Validation) {
    EXPECT_TRUE(textutil::is_valid_utf8("plain \u00B7 \U0001F600"));
    EXPECT_FALSE(textutil::is_valid_utf8("\xff"));
    EXPECT_FALSE(textutil::is_valid_utf8("\xc3"));              // truncated
    EXPECT_FALSE(textutil::is_valid_utf8("\xc0\xaf"));          // overlong
    EXPECT_FALSE(textutil::is_valid_utf8("\xed\xa0\x80"));      // surrogate
    EXPECT_FALSE(textutil::is_valid_utf8("\xf4\x90\x80\x80"));  // beyond U+10FFFF
}

TEST(Text, ParseU32) {
    EXPECT_EQ(textutil::parse_u32("1000"), 1000u);
    EXPECT_EQ(textutil::parse_u32("+15"), 15u);
    EXPECT_EQ(textutil::parse_u32("4294967295"), 4294967295u);
    EXPECT_EQ(textutil::parse_u32("0001"), 1u);
    // The twenty-digit case exceeds even 64 bits, so it is refused only if the range is checked
    // while digits accumulate, not once at the end.
    for (const char* bad : {"", "+", "-1", "4294967296", "99999999999999999999", "1a", " 1", "++1"})
        EXPECT_FALSE(textutil::parse_u32(bad).has_value()) << bad;
}

TEST(Text, ReadUtf8FileTreatsEveryFailureAsUnreadable) {
    const auto dir = std::filesystem::path(::testing::TempDir()) / "textutil_read";
    std::filesystem::create_directories(dir / "sub.desktop");
    std::ofstream(dir / "good") << "ok \u00B7\n";
    std::ofstream(dir / "bad") << "\xff\xfe";
    EXPECT_EQ(textutil::read_utf8_file(dir / "good"), "ok \u00B7\n");
    EXPECT_FALSE(textutil::read_utf8_file(dir / "bad"));
    EXPECT_FALSE(textutil::read_utf8_file(dir / "missing"));
    // A directory can be opened read-only, so this case depends on the file type check rather than
    // on a failing open.
    EXPECT_FALSE(textutil::read_utf8_file(dir / "sub.desktop"));
    EXPECT_FALSE(textutil::read_utf8_file(""));
}

TEST(Text, DisplayableTextsCannotDisguiseTheScreen) {
    using namespace std::string_literals;
    // Longer than any input here, so the limit plays no part in the cases that use it.
    constexpr std::size_t plenty = 1000;
    struct Case {
        std::string in;
        bool keep_line_breaks;
        std::size_t max_characters;
        std::string out;
    } cases[] = {
        {"Login incorrect", true, plenty, "Login incorrect"},
        {"a\nb\r\nc\rd", true, plenty, "a\nb\nc\nd"},
        {"a\nb\r\nc\u2028d", false, plenty, "a b c d"},
        {"tab\there", true, plenty, "tab here"},
        {"cut\0here"s, true, plenty, "cut\uFFFDhere"},
        {"bell\x07 esc\x1b[31m del\x7f c1\u0085", true, plenty, "bell\uFFFD esc\uFFFD[31m del\uFFFD c1\uFFFD"},
        {"user \u202Egnp.exe\u202C \u2066x\u2069 \u200E\u200F\u061C", true, plenty, "user gnp.exe x "},
        {"bad \xff\xc3 utf8 \xe2\x82", true, plenty, "bad \uFFFD\uFFFD utf8 \uFFFD\uFFFD"},
        {"caf\u00e9 \U0001F600", true, plenty, "caf\u00e9 \U0001F600"},
        {"0123456789", true, 4, "0123\u2026"},
        {"0123", true, 4, "0123"},
        {"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9", true, 4, "\u00e9\u00e9\u00e9\u00e9\u2026"},
    };
    // The call takes the limit before the flag, the reverse of the table's columns; swapped
    // arguments would still compile through implicit conversions. Each malformed byte yields its
    // own U+FFFD, so a truncated "\xe2\x82" gives two.
    for (const auto& c : cases)
        EXPECT_EQ(textutil::displayable(c.in, c.max_characters, c.keep_line_breaks), c.out) << c.in;
}
