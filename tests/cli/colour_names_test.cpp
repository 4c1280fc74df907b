/*
 * Checks the scan of stylesheet text for `@name` colours that neither a given palette nor the
 * stylesheet itself defines. A table of stylesheets runs through undefined_colour_uses, each with
 * the names and line numbers it must report. A separate test covers defined_colour_names, which
 * collects the names a stylesheet defines.
 */
#include "cli/colour_names.hpp"

#include <gtest/gtest.h>

using glimgate::cli::ColourNames;
using glimgate::cli::ColourUse;
using glimgate::cli::defined_colour_names;
using glimgate::cli::undefined_colour_uses;

namespace {

struct UseCase {
    const char* name;
    std::string css;
    std::vector<ColourUse> expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const UseCase& c, std::ostream* os) { *os << c.name; }

const ColourNames palette{"accent", "on-accent", "surface"};

class UndefinedColours : public testing::TestWithParam<UseCase> {};

TEST_P(UndefinedColours, AreFoundWithTheirLines) {
    EXPECT_EQ(undefined_colour_uses(GetParam().css, palette), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Stylesheets, UndefinedColours,
    testing::Values(
        UseCase{"palette names", "button { color: @on-accent; background: alpha(@accent, 0.5); }", {}},
        UseCase{"an unknown name", "window {\n  color: @acent;\n}\n", {{"acent", 2}}},
        UseCase{"a prefix of a known name is no use of it", "a { color: @on-; }", {{"on-", 1}}},
        UseCase{"defined in the stylesheet, before or after use",
                "a { color: @mine; }\n@define-color mine #fff;\n@define-color other @mine;\nb { color: @other; }",
                {}},
        UseCase{"a definition naming an unknown colour", "@define-color mine @nowhere;", {{"nowhere", 1}}},
        UseCase{"at-rules are no colours", "@import url(\"x.css\");\n@keyframes spin { to { opacity: 1; } }", {}},
        UseCase{"comments and strings are passed over",
                "/* @gone\n@gone */ a { font-family: \"@gone\"; content: '@gone'; color: @lost; }",
                {{"lost", 2}}},
        UseCase{"every use is named", "a { color: @x; }\nb { color: @x; }", {{"x", 1}, {"x", 2}}},
        UseCase{"an unterminated comment ends the text", "a { color: @accent; } /* @x", {}}));

// A tab separates as well as a space does, and a definition inside a comment is not collected.
TEST(DefinedColours, NamesEveryDefinition) {
    EXPECT_EQ(defined_colour_names("@define-color bg #000;\n@define-color\tfg_color @bg;\n/* @define-color no #f00; */"),
              (ColourNames{"bg", "fg_color"}));
}

}  // namespace
