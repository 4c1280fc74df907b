/*
 * Checks the reading of desktop entry text into a name, a command and an optional TryExec. Tables
 * of small texts go through expect_cases, which compares the result of parse_desktop_entry with an
 * expected entry or with none. The tables cover lines and values, then group headers, then the
 * keys that hide an entry. No entry results when Name or Exec is absent from the main group, or
 * when the entry is hidden.
 */
#include "discovery/desktop_entry.hpp"

#include <gtest/gtest.h>

using glimgate::discovery::DesktopEntry;
using glimgate::discovery::parse_desktop_entry;

namespace {

struct Case {
    const char* what;
    std::string text;
    std::optional<DesktopEntry> expected;
};

// Leaving out try_exec means that the parsed entry must have none, which differs from an empty
// one.
DesktopEntry entry(std::string name, std::string exec, std::optional<std::string> try_exec = std::nullopt) {
    return {std::move(name), std::move(exec), std::move(try_exec)};
}

void expect_cases(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        const auto got = parse_desktop_entry(c.text);
        // After this both sides hold an entry or neither does, so the `continue` below also guards
        // the access to `expected`. A mismatch leaves this helper and skips the remaining rows.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.what;
        if (!got) continue;
        EXPECT_EQ(got->name, c.expected->name) << c.what;
        EXPECT_EQ(got->exec, c.expected->exec) << c.what;
        EXPECT_EQ(got->try_exec, c.expected->try_exec) << c.what;
    }
}

// A std::string rather than a literal, so that the rows can join it to literals with `+`.
const std::string header = "[Desktop Entry]\n";

}  // namespace

TEST(DesktopEntryText, LinesKeysAndValues) {
    // Trimming covers Unicode white space as well, here U+3000 around `sway`. An empty Name or
    // Exec still counts as present, while a localized one such as `Name[de]` does not stand in for
    // the plain key. A line without `=` is skipped instead of failing the text.
    expect_cases({
        {"plain", header + "Name=Sway\nComment=x\nExec=sway\nType=Application\n", entry("Sway", "sway")},
        {"CRLF and no final line feed", "[Desktop Entry]\r\nName=A\r\nExec=a", entry("A", "a")},
        {"white space around key and value", header + "  Name  =  Sway Session \t\nExec =\u3000sway\u3000\n",
         entry("Sway Session", "sway")},
        {"split at the first =", header + "Name=a=b\nExec=env A=B sway\n", entry("a=b", "env A=B sway")},
        {"empty values count", header + "Name=\nExec=\n", entry("", "")},
        {"later key wins", header + "Name=A\nExec=a\nName=B\nExec=b\n", entry("B", "b")},
        {"keys are case-sensitive", header + "name=A\nexec=a\n", std::nullopt},
        {"comments and lines without =", header + "# Name=X\n  #Exec=y\nName=A\njunk line\nExec=a\n", entry("A", "a")},
        {"missing Name", header + "Exec=a\n", std::nullopt},
        {"missing Exec", header + "Name=A\n", std::nullopt},
        {"only a localized Name", header + "Name[de]=Sitzung\nExec=a\n", std::nullopt},
        {"localized Name does not replace Name", header + "Name=A\nName[fr]=B\nExec=a\n", entry("A", "a")},
        {"empty text", "", std::nullopt},
    });
}

TEST(DesktopEntryText, Groups) {
    // Keys count only while the main group is open, and it may be opened again: Name from its
    // first part and Exec from its second make one entry. A header needs both brackets, so `[]`
    // closes the group but a lone `[` does not. A byte-order mark makes the first header line
    // unrecognisable, so keys are ignored until the next one.
    expect_cases({
        {"keys before the header", "Name=A\nExec=a\n" + header + "Name=B\n", std::nullopt},
        {"keys in another group", header + "Name=A\n[Desktop Action new]\nExec=a\n", std::nullopt},
        {"every main group contributes", header + "Name=A\n[Other]\nExec=no\n" + header + "Exec=a\n", entry("A", "a")},
        {"header with white space around", "  [Desktop Entry]\t\nName=A\nExec=a\n", entry("A", "a")},
        {"header with white space inside", "[ Desktop Entry]\nName=A\nExec=a\n", std::nullopt},
        {"[] is a header that ends the main group", header + "Name=A\n[]\nExec=a\n", std::nullopt},
        {"a lone [ is just a line", header + "Name=A\n[\nExec=a\n", entry("A", "a")},
        {"byte-order mark hides the first header", "\xEF\xBB\xBF" + header + "Name=A\nExec=a\n", std::nullopt},
        {"byte-order mark then a second header", "\xEF\xBB\xBF" + header + "Name=A\n" + header + "Name=B\nExec=b\n",
         entry("B", "b")},
    });
}

TEST(DesktopEntryText, HiddenNoDisplayAndTryExec) {
    // Only `true`, in any letter case, hides an entry; `yes` and `1` do not. The last value
    // decides, so a later `Hidden=false` shows the entry again. TryExec differs from Name and Exec
    // in that an empty value is ignored and leaves the earlier `a-bin` in place.
    expect_cases({
        {"Hidden=TRUE", header + "Name=A\nExec=a\nHidden=TRUE\n", std::nullopt},
        {"Hidden=tRuE", header + "Name=A\nExec=a\nHidden=tRuE\n", std::nullopt},
        {"Hidden=yes", header + "Name=A\nExec=a\nHidden=yes\n", entry("A", "a")},
        {"Hidden=1", header + "Name=A\nExec=a\nHidden=1\n", entry("A", "a")},
        {"later Hidden=false wins", header + "Hidden=true\nName=A\nExec=a\nHidden=false\n", entry("A", "a")},
        {"NoDisplay=true", header + "Name=A\nExec=a\nNoDisplay=true\n", std::nullopt},
        {"NoDisplay=True", header + "Name=A\nExec=a\nNoDisplay=True\n", std::nullopt},
        {"Hidden in another group", header + "Name=A\nExec=a\n[X]\nHidden=true\n", entry("A", "a")},
        {"TryExec kept", header + "Name=A\nExec=a\nTryExec=a-bin\n", entry("A", "a", "a-bin")},
        {"empty TryExec changes nothing", header + "Name=A\nExec=a\nTryExec=a-bin\nTryExec=  \n",
         entry("A", "a", "a-bin")},
        {"only an empty TryExec", header + "Name=A\nExec=a\nTryExec=\n", entry("A", "a")},
    });
}
