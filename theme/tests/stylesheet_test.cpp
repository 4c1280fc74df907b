/*
 * Checks the generated base stylesheet line by line, then the function that replaces palette
 * references in CSS by their colours. The generator puts 16 colour definitions first, at indexes 0
 * to 15, and one rule per line after them, and the tests rely on that layout when they index or
 * skip lines. A last test runs the generated sheet through the resolver to show that the two agree
 * on the names.
 */
#include "theme/stylesheet.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// getline drops the line ends, and a newline at the end of the text adds no empty last element, so
// the size is the number of real lines.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Cuts at the first " {", so "button:hover { ... }" gives "button:hover". A line without it, such
// as a colour definition, comes back whole and cannot be mistaken for a selector.
std::string selector_of(const std::string& rule) { return rule.substr(0, rule.find(" {")); }

TEST(BaseStylesheet, DefinitionsComeFirstInTableOrder) {
    const auto lines = lines_of(theme::base_stylesheet(theme::builtin_palette()));
    // Stops the test before the fixed indexes up to 16 could read past the end of a shorter sheet.
    ASSERT_GE(lines.size(), 17u);
    EXPECT_EQ(lines[0], "@define-color bg #0c0c0c;");
    EXPECT_EQ(lines[8], "@define-color blue #eab672;");
    EXPECT_EQ(lines[12], "@define-color on-surface #f5f5f5;");
    EXPECT_EQ(lines[15], "@define-color on-overlay #11111b;");
    EXPECT_EQ(lines[16], "* { font-family: 'Varela Round, sans-serif'; font-size: 14px; }");
}

TEST(BaseStylesheet, RulesKeepTheirOrder) {
    const auto lines = lines_of(theme::base_stylesheet(theme::builtin_palette()));
    // Order matters in CSS: between rules of equal specificity the later one wins. With
    // button:active after button:hover, a pressed button under the pointer gets the active style.
    const std::vector<std::string> expected{
        "*",
        "window",
        ".dim-label, .dim",
        ".page-title",
        ".heading",
        ".page-subtitle",
        "button",
        "button:hover",
        "button:active",
        "button:disabled",
        "button.flat",
        "button.suggested-action",
        "button.suggested-action:hover",
        "button.destructive-action",
        "button.destructive-action:hover",
        "entry, spinbutton",
        "entry:focus-within, spinbutton:focus-within",
        "entry image, spinbutton button",
        "dropdown > button",
        "popover > contents",
        "switch",
        "switch:checked",
        "switch slider",
        "scale trough",
        "scale trough highlight",
        "scale slider",
        "list, listbox",
        "list.boxed-list, listbox.boxed-list",
        "row",
        "row:selected, list row:selected",
        ".sidebar",
        ".sidebar row",
        ".sidebar row:selected",
        ".sidebar .section-header",
        ".card",
        ".chip, .pill",
        ".chip.active, .pill.active",
        "scrollbar",
        "scrollbar slider",
        "scrollbar slider:hover",
        "textview, .mono",
        "textview text",
    };
    std::vector<std::string> selectors;
    // Starts after the 16 definitions, so an added definition shifts the first selector and fails
    // the comparison.
    for (std::size_t i = 16; i < lines.size(); ++i) selectors.push_back(selector_of(lines[i]));
    EXPECT_EQ(selectors, expected);
}

TEST(BaseStylesheet, SizesAndFixedColours) {
    const auto lines = lines_of(theme::base_stylesheet(theme::builtin_palette()));
    // Matches the full selector text and returns the first hit. Asking for ".title" therefore does
    // not find ".page-title", and an empty string means that no such rule exists.
    const auto rule = [&](std::string_view selector) {
        for (const auto& line : lines) {
            if (selector_of(line) == selector) return line;
        }
        return std::string();
    };
    EXPECT_EQ(rule("button"),
              "button { background-color: @surface; color: @on-surface; border: none; border-radius: 8px; "
              "padding: 8px 16px; }");
    EXPECT_EQ(rule("entry, spinbutton"),
              "entry, spinbutton { background-color: @surface; color: @on-surface; border: 1px solid @overlay; "
              "border-radius: 6px; padding: 4px 8px; caret-color: @on-surface; }");
    EXPECT_EQ(rule(".sidebar .section-header"),
              ".sidebar .section-header { padding: 12px 12px 4px 12px; font-size: 12px; font-weight: bold; "
              "opacity: 0.55; }");
    EXPECT_EQ(rule(".chip, .pill"),
              ".chip, .pill { background-color: @overlay; color: @on-overlay; border-radius: 999px; "
              "padding: 4px 12px; font-size: 12px; }");
    EXPECT_EQ(rule("scrollbar slider"),
              "scrollbar slider { background-color: alpha(@on-bg, 0.25); border-radius: 999px; min-width: 6px; "
              "min-height: 6px; }");
    EXPECT_EQ(rule("button.destructive-action"),
              "button.destructive-action { background-color: #e01b24; color: #ffffff; }");
    EXPECT_EQ(rule("label"), "");
    EXPECT_EQ(rule(".title"), "");
}

// Colour texts are not validated on the way out. Blue has no value of its own here: setting accent
// changes the lines at index 4 and index 8 alike.
TEST(BaseStylesheet, ColourTextsAreEmittedVerbatim) {
    theme::Palette palette = theme::builtin_palette();
    palette.red = "not-a-colour";
    palette.accent = "rgb(1, 2, 3)";
    const auto lines = lines_of(theme::base_stylesheet(palette));
    EXPECT_EQ(lines[4], "@define-color accent rgb(1, 2, 3);");
    EXPECT_EQ(lines[5], "@define-color red not-a-colour;");
    EXPECT_EQ(lines[8], "@define-color blue rgb(1, 2, 3);");
}

struct ResolveCase {
    std::string css;
    std::string resolved;
};

class ResolveRefs : public testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveRefs, AgainstTheBuiltinPalette) {
    EXPECT_EQ(theme::resolve_palette_refs(GetParam().css, theme::builtin_palette()), GetParam().resolved);
}

// A known name is replaced even when more letters follow, so @bgx becomes #0c0c0cx. Names outside
// the palette and CSS at-rules stay as they are, and the bg in a definition is left alone because
// no @ precedes it. In @@fg the first @ starts no known name and is kept, while the second is
// resolved.
INSTANTIATE_TEST_SUITE_P(Texts, ResolveRefs,
                         testing::Values(ResolveCase{"alpha(@on-surface, 0.14)", "alpha(#f5f5f5, 0.14)"},
                                         ResolveCase{"@on-bg @bg", "#f5f5f5 #0c0c0c"},
                                         ResolveCase{"@on-red @red", "#11111b #b98749"},
                                         ResolveCase{"@blue", "#eab672"},
                                         ResolveCase{"@bgx @surfaces", "#0c0c0cx #1a1a1as"},
                                         ResolveCase{"@define-color bg #000;", "@define-color bg #000;"},
                                         ResolveCase{"@media @import @unknown @", "@media @import @unknown @"},
                                         ResolveCase{"@@fg", "@#e8e8e8"}, ResolveCase{"", ""}));

TEST(ResolveRefs, ResolvedBaseStylesheetKeepsOnlyDefinitions) {
    const theme::Palette palette = theme::builtin_palette();
    const auto resolved = theme::resolve_palette_refs(theme::base_stylesheet(palette), palette);
    const auto lines = lines_of(resolved);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Definitions must come through unchanged, or the sheet would lose its named colours. In
        // the rules after them a leftover @ would mean a reference to a name that the resolver
        // does not know.
        if (i < 16) {
            EXPECT_TRUE(lines[i].starts_with("@define-color ")) << lines[i];
        } else {
            EXPECT_EQ(lines[i].find('@'), std::string::npos) << lines[i];
        }
    }
    // Confirms that real values were put in, as @surface becomes #1a1a1a and @on-surface #f5f5f5;
    // the loop alone would also pass if references were simply deleted.
    EXPECT_NE(resolved.find("button { background-color: #1a1a1a; color: #f5f5f5;"), std::string::npos);
}

}  // namespace
