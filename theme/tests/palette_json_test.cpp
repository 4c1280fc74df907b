/*
 * Checks how palette text is read and how output names map to file names. Two parameterised suites
 * feed the same kind of case record to the two JSON readers; an expected nullopt means the
 * document is refused, while the builtin palette means it was accepted but set nothing. Further
 * tests probe nesting depth, the cleaning of output names and the way back from a theme path to a
 * name. Expected palettes start from builtin_palette(), so a case states only the fields that
 * should differ.
 */
#include "theme/output.hpp"
#include "theme/palette.hpp"

#include <gtest/gtest.h>

namespace {

using theme::builtin_palette;
using theme::Palette;

// Replaces one field of the builtin palette, so comparing with the result also proves that the
// other fields kept their defaults. The key behind red is color1.
Palette with_red(std::string red) {
    Palette palette = builtin_palette();
    palette.red = std::move(red);
    return palette;
}

// The text has to be a std::string because some cases carry a NUL byte. The length 19 in one of
// them counts 14 bytes of JSON, the NUL and 4 bytes of junk; built from the bare literal, the
// string would end at the NUL and test a valid document instead.
struct DocumentCase {
    const char* name;
    std::string text;
    std::optional<Palette> expected;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// DocumentCase. It makes a failing parameter show its name instead of its raw bytes.
void PrintTo(const DocumentCase& c, std::ostream* os) { *os << c.name; }

class WalDocument : public testing::TestWithParam<DocumentCase> {};

// Comparing whole optionals covers both outcomes: an unexpected refusal fails, and so does a
// palette where nullopt is due.
TEST_P(WalDocument, ReadsOrRejects) { EXPECT_EQ(theme::palette_from_wal_json(GetParam().text), GetParam().expected); }

// The keys color1 to color6 feed red, green, yellow, accent, pink and teal in that order. Each hue
// has its own digit, so a swapped mapping shows up in the comparison.
const Palette pywal_hues = [] {
    Palette p = builtin_palette();
    p.red = "#111111";
    p.green = "#222222";
    p.yellow = "#333333";
    p.accent = "#444444";
    p.pink = "#555555";
    p.teal = "#666666";
    return p;
}();

// A colors object counts only at the top level, so the one inside x is not found. Its values must
// be strings, even under an unused key such as color9. An array of at most one element is accepted
// too, the element being the colors map itself: [{"color1": "#123456"}] sets red. A key repeated
// inside colors takes the last value, but a repeated colors member refuses the whole document.
INSTANTIATE_TEST_SUITE_P(
    Documents, WalDocument,
    testing::Values(
        DocumentCase{"full pywal file keeps the neutral fields",
                     R"({"wallpaper": "/a.png", "alpha": "100",
                         "special": {"background": "#ffffff", "foreground": "#000000"},
                         "colors": {"color0": "#ffffff", "color1": "#111111", "color2": "#222222",
                                    "color3": "#333333", "color4": "#444444", "color5": "#555555",
                                    "color6": "#666666", "color7": "#777777", "color15": "#ffffff"}})",
                     pywal_hues},
        DocumentCase{"missing key falls back per field",
                     R"({"colors": {"color1": "#111111", "color2": "#222222", "color4": "#444444",
                                    "color5": "#555555", "color6": "#666666"}})",
                     [] {
                         // The text lacks color3, so yellow returns to its builtin value while the
                         // five other hues stay as read.
                         Palette p = pywal_hues;
                         p.yellow = "#e3a85c";
                         return p;
                     }()},
        DocumentCase{"empty colors", R"({"colors": {}})", builtin_palette()},
        DocumentCase{"empty object", "{}", builtin_palette()},
        DocumentCase{"no colors member", R"({"wallpaper": 3, "x": [null, {"colors": 1}]})", builtin_palette()},
        DocumentCase{
            "other members of any type are ignored",
            R"({"a": null, "b": true, "c": 1.5, "d": [1, [2]], "e": {"color1": 5}, "colors": {"color1": "#f00"}})",
            with_red("#f00")},
        DocumentCase{"flat form is not read here", R"({"color1": "#ff0000"})", builtin_palette()},
        DocumentCase{"last duplicate inside colors wins", R"({"colors": {"color1": "#aaa", "color1": "#bbb"}})",
                     with_red("#bbb")},
        DocumentCase{"key lookup is case-sensitive", R"({"colors": {"Color1": "#aaa"}})", builtin_palette()},
        DocumentCase{"texts are kept verbatim", R"({"colors": {"color1": "not a colour;}"}})",
                     with_red("not a colour;}")},
        DocumentCase{"escapes are decoded", R"({"colors": {"color1": "\u0023abc"}})", with_red("#abc")},
        DocumentCase{"surrounding white space", " \t\r\n{\"colors\": {}}\n\t \r\n", builtin_palette()},
        DocumentCase{"sequence form", R"([{"color1": "#123456"}])", with_red("#123456")},
        DocumentCase{"empty sequence", "[]", builtin_palette()},
        DocumentCase{"sequence of an empty map", "[{}]", builtin_palette()},
        DocumentCase{"text after the document", R"({"colors": {}} x)", std::nullopt},
        DocumentCase{"second document after the first", "{} {}", std::nullopt},
        DocumentCase{"colors given twice", R"({"colors": {}, "colors": {}})", std::nullopt},
        DocumentCase{"colors twice, the second ignored by a DOM",
                     R"({"colors": {"color1": "#a"}, "x": 1, "colors": {"color1": "#b"}})", std::nullopt},
        DocumentCase{"null colors", R"({"colors": null})", std::nullopt},
        DocumentCase{"string colors", R"({"colors": "#fff"})", std::nullopt},
        DocumentCase{"array colors", R"({"colors": ["#fff"]})", std::nullopt},
        DocumentCase{"number colour", R"({"colors": {"color1": 1}})", std::nullopt},
        DocumentCase{"non-string unused colour", R"({"colors": {"color9": null}})", std::nullopt},
        DocumentCase{"nested object colour", R"({"colors": {"color1": {}}})", std::nullopt},
        DocumentCase{"two-element sequence", R"([{}, {}])", std::nullopt},
        DocumentCase{"sequence of null", "[null]", std::nullopt},
        DocumentCase{"sequence of a string", R"(["#fff"])", std::nullopt},
        DocumentCase{"sequence with a number colour", R"([{"color1": 2}])", std::nullopt},
        DocumentCase{"top-level string", R"("colors")", std::nullopt},
        DocumentCase{"top-level number", "1", std::nullopt}, DocumentCase{"top-level null", "null", std::nullopt},
        DocumentCase{"empty text", "", std::nullopt}, DocumentCase{"white space only", " \n\t", std::nullopt},
        DocumentCase{"byte order mark", "\xEF\xBB\xBF{}", std::nullopt},
        DocumentCase{"NUL byte and junk after the document", std::string("{\"colors\": {}}\0junk", 19), std::nullopt},
        DocumentCase{"NUL byte after the document", std::string("{}\0", 3), std::nullopt},
        DocumentCase{"form feed is no JSON white space", "{}\f", std::nullopt},
        DocumentCase{"comment", "{} // note", std::nullopt},
        DocumentCase{"truncated", R"({"colors": {"color1": "#fff")", std::nullopt},
        DocumentCase{"trailing comma", R"({"colors": {},})", std::nullopt},
        DocumentCase{"lone surrogate escape", R"({"colors": {"color1": "\ud800"}})", std::nullopt}));

// Runs the reader for per-output files, which also takes the flat form: {"color1": "#ff0000"}
// gives red here, but only the builtin palette from the wal reader.
class OutputDocument : public testing::TestWithParam<DocumentCase> {};

TEST_P(OutputDocument, ReadsOrRejects) {
    EXPECT_EQ(theme::palette_from_output_json(GetParam().text), GetParam().expected);
}

// A flat document may hold string members only, so the number 100 in alpha refuses the file
// although color1 is usable. A colour inside colors selects the nested form, and top-level members
// are then ignored. An empty colors object beside a top-level color1 is refused, since colors is
// not a string; without a top-level colour it yields the builtin palette.
INSTANTIATE_TEST_SUITE_P(
    Documents, OutputDocument,
    testing::Values(
        DocumentCase{"flat form", R"({"color1": "#ff0000"})", with_red("#ff0000")},
        DocumentCase{"flat form with unrelated string members", R"({"wallpaper": "/a.png", "color1": "#f00"})",
                     with_red("#f00")},
        DocumentCase{"flat form needs string members only", R"({"color1": "#f00", "alpha": 100})", std::nullopt},
        DocumentCase{"flat form with a null colour", R"({"color1": null})", std::nullopt},
        DocumentCase{"flat form with a non-string colors member", R"({"color1": "#f00", "colors": {}})", std::nullopt},
        DocumentCase{"flat form, last duplicate wins", R"({"color1": "#aaa", "color1": "#bbb"})", with_red("#bbb")},
        DocumentCase{"nested form", R"({"colors": {"color1": "#00ff00"}})", with_red("#00ff00")},
        DocumentCase{"nested form ignores top-level colours", R"({"colors": {"color2": "#0f0"}, "color1": 5})",
                     [] {
                         // Red keeps its default here, as the top-level number in color1 must be
                         // neither used nor checked.
                         Palette p = builtin_palette();
                         p.green = "#0f0";
                         return p;
                     }()},
        DocumentCase{"nested form with colors twice", R"({"colors": {"color1": "#a"}, "colors": {"color1": "#b"}})",
                     std::nullopt},
        DocumentCase{"empty colors, nothing flat", R"({"colors": {}})", builtin_palette()},
        DocumentCase{"empty object", "{}", builtin_palette()},
        DocumentCase{"unrelated members only", R"({"alpha": 1})", builtin_palette()},
        DocumentCase{"sequence form", R"([{"color4": "#abcdef"}])",
                     [] {
                         Palette p = builtin_palette();
                         p.accent = "#abcdef";
                         return p;
                     }()},
        DocumentCase{"invalid JSON", R"({"color1": )", std::nullopt},
        DocumentCase{"text after the document", R"({"color1": "#f00"} x)", std::nullopt},
        DocumentCase{"white space around", "\n {\"color1\": \"#f00\"} \r\n", with_red("#f00")},
        DocumentCase{"byte order mark", "\xEF\xBB\xBF{\"color1\": \"#f00\"}", std::nullopt},
        DocumentCase{"NUL byte and junk after the document", std::string("{\"color1\": \"#f00\"}\0junk", 23),
                     std::nullopt},
        DocumentCase{"top-level string", R"("#fff")", std::nullopt}, DocumentCase{"empty text", "", std::nullopt}));

// Opens and closes the same number of brackets, so the text stays valid JSON: depth 2 gives [[]].
// A refusal of x is then due to depth, not syntax.
std::string nested_arrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// A file tens of thousands of levels deep once overflowed the stack while the flat form was copied;
// the depth here is enough to overflow any ordinary thread's stack.
TEST(PaletteNesting, DeepDocumentsAreRefusedWithoutCrashing) {
    // The deep member sits beside a usable color1, so nullopt shows that depth refuses the whole
    // document instead of just dropping x.
    const std::string flat_deep = R"({"color1": "#f00", "x": )" + nested_arrays(1000000) + "}";
    EXPECT_EQ(theme::palette_from_output_json(flat_deep), std::nullopt);
    EXPECT_EQ(theme::palette_from_wal_json(flat_deep), std::nullopt);
    // Here colors selects the nested form, so x is an unrelated member that both readers would
    // ignore if it were shallow.
    const std::string nested_deep = R"({"colors": {"color1": "#f00"}, "x": )" + nested_arrays(60000) + "}";
    EXPECT_EQ(theme::palette_from_output_json(nested_deep), std::nullopt);
    EXPECT_EQ(theme::palette_from_wal_json(nested_deep), std::nullopt);
    // No object encloses the brackets, so the array form is put under the same strain.
    EXPECT_EQ(theme::palette_from_output_json(nested_arrays(60000)), std::nullopt);
}

// Pins the limit at 16 levels, the outer object included: 15 arrays make 1 + 15 = 16 and pass, 16
// arrays make 17 and are refused. Both readers must keep the same limit.
TEST(PaletteNesting, UnrelatedMembersKeepSomeRoom) {
    const std::string within = R"({"colors": {"color1": "#f00"}, "x": )" + nested_arrays(15) + "}";
    EXPECT_EQ(theme::palette_from_output_json(within), with_red("#f00"));
    EXPECT_EQ(theme::palette_from_wal_json(within), with_red("#f00"));
    const std::string beyond = R"({"colors": {"color1": "#f00"}, "x": )" + nested_arrays(16) + "}";
    EXPECT_EQ(theme::palette_from_output_json(beyond), std::nullopt);
    EXPECT_EQ(theme::palette_from_wal_json(beyond), std::nullopt);
}

// ASCII letters, digits, dot, hyphen and underscore stay, and other code points become one
// underscore each, however many bytes they take. An empty name becomes a lone underscore, so there
// is still something to name a file with.
TEST(OutputName, KeepsSafeCharactersAndReplacesEachCodePoint) {
    EXPECT_EQ(theme::sanitize_output_name("HDMI-A-1"), "HDMI-A-1");
    EXPECT_EQ(theme::sanitize_output_name("eDP 1"), "eDP_1");
    EXPECT_EQ(theme::sanitize_output_name(""), "_");
    EXPECT_EQ(theme::sanitize_output_name("a.b_c-9"), "a.b_c-9");
    // Dots survive but slashes do not, which leaves a single path component.
    EXPECT_EQ(theme::sanitize_output_name("../x/y"), ".._x_y");
    // The literal is split before the 2 because a hex escape takes in every hex digit that follows
    // it. The two-byte first letter and the three-byte dash each give one underscore.
    EXPECT_EQ(theme::sanitize_output_name("Écran\xE2\x80\x94"
                                          "2"),
              "_cran_2");
    EXPECT_EQ(theme::sanitize_output_name("\xF0\x9F\x96\xA5"), "_");
}

TEST(OutputThemeStem, AcceptsOnlyCssFiles) {
    using theme::output_theme_stem;
    EXPECT_EQ(output_theme_stem("/run/lumo/themes/DP-1.css"), "DP-1");
    EXPECT_EQ(output_theme_stem("/run/lumo/themes/eDP_1.css"), "eDP_1");
    EXPECT_EQ(output_theme_stem("/t/a.b.css"), "a.b");
    // The last dot starts the extension, so this name splits into a stem of one dot and .css. A
    // file called just .css has no extension under the std::filesystem rules and is refused below.
    EXPECT_EQ(output_theme_stem("/t/..css"), ".");
    EXPECT_EQ(output_theme_stem("/t/DP-1.json"), std::nullopt);
    EXPECT_EQ(output_theme_stem("/t/DP-1.tmp"), std::nullopt);
    EXPECT_EQ(output_theme_stem("/t/DP-1.CSS"), std::nullopt);
    EXPECT_EQ(output_theme_stem("/t/DP-1"), std::nullopt);
    EXPECT_EQ(output_theme_stem("/t/.css"), std::nullopt);
    EXPECT_EQ(output_theme_stem("/t/DP-1."), std::nullopt);
    EXPECT_EQ(output_theme_stem("/t/.."), std::nullopt);
    EXPECT_EQ(output_theme_stem("/t/"), std::nullopt);
    // The byte FF cannot occur in UTF-8, so the name is refused despite its extension.
    EXPECT_EQ(output_theme_stem("/t/\xFF.css"), std::nullopt);
}

}  // namespace
