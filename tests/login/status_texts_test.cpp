/*
 * Checks how the status texts of one login attempt are fitted into a room of limited lines and
 * line width. The first test compares the text and the error flag against exact results in a small
 * room. The second feeds oversized mixes to the default room and measures the result with its own
 * wrapping count, so it holds whatever size that room has.
 */
#include "login/status_texts.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace glimgate;
using namespace glimgate::login;

namespace {

StatusText info(std::string text) { return StatusText{StatusText::Tone::Info, std::move(text)}; }
StatusText error(std::string text) { return StatusText{StatusText::Tone::Error, std::move(text)}; }

// Each line ends in a newline, the last one too, so the text ends with an empty line that the
// fitting has to cope with.
std::string many_lines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "line " + std::to_string(i) + "\n";
    return text;
}

// Counts separators plus one, so "a\nb" gives 2; an empty text gives 0, which is how the caller
// tells that nothing is shown.
std::size_t line_count(const std::string& text) {
    return text.empty() ? 0 : static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
}

}  // namespace

TEST(StatusTexts, EveryTextOfTheAttemptShowsInOrderWithinTheRoom) {
    const StatusRoom room{4, 20};
    struct Case {
        const char* what;
        std::vector<StatusText> texts;
        StatusView shown;
    };
    // The room holds 4 lines of 20 characters. The spaced letters are 43 characters long and wrap
    // to 3 lines, so with "No" the room is full and both older notices go. The 200 x's are cut to
    // 79 plus the ellipsis, exactly 4 times 20.
    const std::vector<Case> cases{
        {"nothing", {}, {"", false}},
        {"one notice", {info("Welcome")}, {"Welcome", false}},
        {"one verdict", {error("Login incorrect")}, {"Login incorrect", true}},
        {"notices then verdict",
         {error("The account is locked"), error("(2 minutes left)"), error("Login incorrect")},
         {"The account is locked\n(2 minutes left)\nLogin incorrect", true}},
        {"info then verdict", {info("Welcome"), error("Login incorrect")}, {"Welcome\nLogin incorrect", true}},
        {"blank lines and texts take no room",
         {info("\n\nWelcome\n\n"), info("   "), error("Login incorrect")},
         {"Welcome\nLogin incorrect", true}},
        {"the verdict wins the room over older notices",
         {info("old one"), info("old two"), info("a b c d e f g h i j k l m n o p q r s t u v"), error("No")},
         {"a b c d e f g h i j k l m n o p q r s t u v\nNo", true}},
        {"a tall text keeps its first lines", {error(many_lines(150))}, {"line 0\nline 1\nline 2\nline 3\u2026", true}},
        {"a long line is cut where the room ends",
         {error(std::string(200, 'x'))},
         {std::string(79, 'x') + "\u2026", true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(fit_status_texts(c.texts, room), c.shown);
    }
}

TEST(StatusTexts, NoMixOfTextsEverTakesMoreThanTheRoom) {
    const StatusRoom room{};
    const std::vector<std::vector<StatusText>> mixes{
        {error(many_lines(300))},
        {info(many_lines(3)), error(std::string(300, 'W')), error(many_lines(60))},
        {error(std::string(100000, 'x'))},
        {info("a\r\nb\rc\u2028d\u2029e\nf\ng\nh\ni")},
    };
    for (const auto& texts : mixes) {
        const auto shown = fit_status_texts(texts, room);
        std::size_t wrapped = 0;
        std::size_t start = 0;
        // With `<=` an empty text still gets one pass, and so does an empty line after a final
        // newline; the last line moves `start` past the size and ends the loop.
        while (start <= shown.text.size()) {
            const auto end = std::min(shown.text.find('\n', start), shown.text.size());
            // UTF-8 continuation bytes are skipped, so the three-byte ellipsis counts as one
            // character.
            const auto characters = std::count_if(
                shown.text.begin() + static_cast<long>(start), shown.text.begin() + static_cast<long>(end),
                [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
            // Rounds up to whole lines: at 20 per line, 80 characters take 4 lines and 81 take 5.
            // An empty line still takes one.
            wrapped += std::max<std::size_t>(
                1, (static_cast<std::size_t>(characters) + room.characters_per_line - 1) / room.characters_per_line);
            start = end + 1;
        }
        EXPECT_LE(wrapped, room.lines) << shown.text;
        // Staying within the room is not enough: an empty result would pass the check above, so
        // something must be left to read.
        EXPECT_GE(line_count(shown.text), 1u);
    }
}
