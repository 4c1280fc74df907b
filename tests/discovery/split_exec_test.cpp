/*
 * Checks how an Exec value becomes a list of arguments. split_words handles white space, quotes
 * and backslashes and reports an unclosed quote; split_exec also treats the field codes. The
 * tables pair a raw line with the words expected from it.
 */
#include "discovery/exec_line.hpp"

#include <gtest/gtest.h>

using glimgate::discovery::split_exec;
using Args = std::vector<std::string>;

namespace {

struct Case {
    const char* exec;
    Args expected;
};

void expect_cases(const std::vector<Case>& cases) {
    for (const auto& c : cases) EXPECT_EQ(split_exec(c.exec), c.expected) << "Exec=" << c.exec;
}

}  // namespace

// No-break, em and ideographic spaces part words just like ASCII blanks.
TEST(SplitExec, WordsEndAtUnicodeWhiteSpace) {
    expect_cases({
        {"sway", {"sway"}},
        {"  sway   --debug\t-c\ncfg  ", {"sway", "--debug", "-c", "cfg"}},
        {"a\u00A0b\u2003c\u3000d", {"a", "b", "c", "d"}},
        {"caf\u00E9 \u00FCber", {"caf\u00E9", "\u00FCber"}},
        {"", {}},
        {" \t ", {}},
    });
}

// Adjacent quoted and bare pieces join into one word, and a word that ends up empty is dropped. A
// backslash outside quotes takes the next whole character literally, even a two-byte one; at the
// end of the text it stays. Single quotes keep it unchanged.
TEST(SplitExec, QuotesAndBackslashes) {
    expect_cases({
        {"env 'A B' \"C D\"", {"env", "A B", "C D"}},
        {"a'b'\"c\"d", {"abcd"}},
        {"x '' \"\" y", {"x", "y"}},
        {"x ''\"\"y", {"x", "y"}},
        {"a\\ b", {"a b"}},
        {"\\\"q \\'r", {"\"q", "'r"}},
        {"\\\\", {"\\"}},
        {"end\\", {"end\\"}},
        {"a\\\u00E9", {"a\u00E9"}},
        {"'single \\ keeps \"\" and\ttabs'", {"single \\ keeps \"\" and\ttabs"}},
        {"\"dq \\\" esc \\\\ ' x\"", {"dq \" esc \\ ' x"}},
        {"\"dq end\\", {"dq end\\"}},
        {"'open quote", {"open quote"}},
        {"\"open  dq", {"open  dq"}},
        {"\"\\\u00E9\"", {"\u00E9"}},
    });
}

// A code is dropped only when it is the whole word, quoted or not, so "--file=%U" stays. Pairs
// reduce from the left: "%%%" gives '%' for the first two and keeps the third.
TEST(SplitExec, FieldCodesAreDroppedAndDoublePercentReduced) {
    expect_cases({
        {"app %f %F %u %U %d %D %n %N %i %c %k %v %m", {"app"}},
        {"app %U", {"app"}},
        {"%U %F", {}},
        {"app '%U'", {"app"}},
        {"app --file=%U", {"app", "--file=%U"}},
        {"app 100%%", {"app", "100%"}},
        {"app %%U", {"app", "%U"}},
        {"app %x %%%", {"app", "%x", "%%"}},
        {"%%%%", {"%%"}},
        {"app %", {"app", "%"}},
        {"app %e %G", {"app", "%e", "%G"}},
    });
}

TEST(SplitWords, SayWhetherTheTextEndedInsideQuotes) {
    using glimgate::discovery::split_words;
    const struct {
        const char* text;
        Args words;
        bool open;
    } cases[] = {
        {"sway --debug", {"sway", "--debug"}, false}, {"env 'A B' \"C\"", {"env", "A B", "C"}, false},
        {"'open quote", {"open quote"}, true},        {"a \"open dq", {"a", "open dq"}, true},
        {"a \"esc \\\"", {"a", "esc \""}, true},      {"a \\'", {"a", "'"}, false},
        {"%U 100%%", {"%U", "100%%"}, false},  // field codes are left to split_exec
    };
    for (const auto& c : cases) {
        const auto split = split_words(c.text);
        EXPECT_EQ(split.words, c.words) << c.text;
        EXPECT_EQ(split.quote_left_open, c.open) << c.text;
    }
}
