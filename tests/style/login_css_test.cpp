/*
 * Checks the text that login_css returns by searching it, without loading it into GTK. Small
 * helpers cut out a line, an animation value or a whole brace-balanced block, and the tests
 * compare those pieces with fixed text or with each other. The searches depend on the stylesheet's
 * exact spelling and spacing, so merely reformatting it can fail a test.
 */
#include "style/login_css.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using glimgate::login_css;

namespace {

// The window rule has to be the stylesheet's first line and fit on it, since the test picks it out
// this way.
std::string first_line(const std::string& css) { return css.substr(0, css.find('\n')); }

}  // namespace

TEST(LoginCss, WindowRuleCarriesTheEscapedFamily) {
    // Quotes and backslashes gain a backslash, while control characters become a hex escape ended
    // by a space. That space matters: in "Line\a Feed" the F would otherwise be read as one more
    // hex digit. An empty family leaves out the font-family declaration.
    struct Case {
        const char* family;
        const char* window_rule;
    } cases[] = {
        {"Varela Round", R"(window.glimgate { background-color: @bg; color: @on-bg; font-family: "Varela Round"; })"},
        {"", "window.glimgate { background-color: @bg; color: @on-bg;  }"},
        {R"(My "Font")", R"(window.glimgate { background-color: @bg; color: @on-bg; font-family: "My \"Font\""; })"},
        {R"(back\slash)", R"(window.glimgate { background-color: @bg; color: @on-bg; font-family: "back\\slash"; })"},
        {R"(\")", R"(window.glimgate { background-color: @bg; color: @on-bg; font-family: "\\\""; })"},
        {"Line\nFeed\r\f\x7f",
         R"(window.glimgate { background-color: @bg; color: @on-bg; font-family: "Line\a Feed\d \c \7f "; })"},
    };
    for (const auto& c : cases) EXPECT_EQ(first_line(login_css(c.family)), c.window_rule);
}

TEST(LoginCss, StylesEveryClassOfTheScreenAndDefinesItsAnimations) {
    const auto css = login_css("Varela Round");
    for (const char* needle :
         {".login-veil {",
          ".login-scrim {",
          ".login-clock {",
          ".login-date {",
          ".login-rule {",
          ".login-card {",
          ".login-card.shake {",
          ".login-entry {",
          ".login-entry:disabled",
          ".login-entry > text",
          ".login-entry:focus-within image",
          ".login-status.error { color: #ff6b6b;",
          ".login-spinner.spinning { opacity: 1; }",
          ".session-row:focus-within",
          ".session-icon {",
          ".login-session popover row:selected",
          ".user-icon {",
          ".user-name {",
          ".power-button,\n.accessibility-button > button {",
          ".power-button.armed {",
          ".accessibility-menu {",
          ".power-status.error { color: #ff6b6b;",
          ".login-entry.caps-lock-on image.right",
          ".caps-lock-note {",
          ".login-user dropdown > button {",
          ".login-command {",
          "@keyframes gg-rise",
          "@keyframes gg-pop",
          "@keyframes gg-draw",
          "@keyframes gg-breathe",
          "@keyframes gg-shake",
          "gg-pop 480ms cubic-bezier(0.34, 1.56, 0.64, 1) 170ms both, gg-breathe 5s ease-in-out 1400ms infinite"})
        EXPECT_NE(css.find(needle), std::string::npos) << needle;
    // Rules come before keyframes, and keyframe steps are never comma-separated.
    EXPECT_LT(css.rfind(".login-user popover row:selected"), css.find("@keyframes"));
    // Would match a list such as "0%, 100% {", which GTK 4.8 rejects, so steps with equal values
    // have to be written out one by one.
    EXPECT_FALSE(std::regex_search(css, std::regex(R"(\d+%\s*,\s*\d+%\s*\{)")));
}

namespace {

// Returns the value of the first "animation: " declaration after the rule opens. The search does
// not stop at the closing brace, so the rule must have such a declaration itself. The added " {"
// keeps ".login-card" from matching ".login-card.shake", and a missing selector makes substr
// throw.
std::string animation_of(const std::string& css, const std::string& selector) {
    const auto rule = css.substr(css.find(selector + " {"));
    const auto start = rule.find("animation: ") + std::string("animation: ").size();
    return rule.substr(start, rule.find(';', start) - start);
}

}  // namespace

// The shake must list the card's own animations unchanged, or a timing changed in one rule only
// would replay the entrance at every shake.
TEST(LoginCss, TheShakeStartsWithTheCardsAnimations) {
    const auto css = login_css("");
    const auto card = animation_of(css, ".login-card");
    const auto shake = animation_of(css, ".login-card.shake");
    // The extra character takes in the comma, so the shake must add an animation after the card's
    // own and not just repeat them.
    EXPECT_EQ(shake.substr(0, card.size() + 1), card + ",") << shake;
}

namespace {

// What GTK's software renderer caches a blurred shadow by: inset or not, blur radius and spread.
// Offsets and colours may change freely.
using ShadowShape = std::tuple<bool, std::string, std::string>;

// Splits a box-shadow value into its shadows and reduces each to its shape. For "inset 0 2px 8px
// 1px rgba(0, 0, 0, 0.5)" the colour is cut out, the lengths are 0, 2px, 8px and 1px, and the
// shape is (true, "8px", "1px").
std::vector<ShadowShape> shadow_shapes(const std::string& value) {
    std::vector<std::string> shadows(1);
    int depth = 0;
    for (char c : value) {
        // Commas inside a colour function sit at depth 1 or more, so only those between shadows
        // split the value.
        depth += c == '(' ? 1 : c == ')' ? -1 : 0;
        if (c == ',' && depth == 0) shadows.emplace_back();
        else shadows.back() += c;
    }
    std::vector<ShadowShape> shapes;
    // The lookahead leaves the following space unconsumed, because the next length needs it as its
    // own leading separator.
    const std::regex length(R"((?:^|\s)(-?\d+(?:\.\d+)?(?:px)?)(?=\s|$))");
    for (const auto& shadow : shadows) {
        std::vector<std::string> lengths;
        // Numbers inside a colour could pass for lengths, so colour functions go first, with up to
        // one nested call, as in alpha(shade(@bg, 1.1), 0.5).
        const auto outside_colour = std::regex_replace(shadow, std::regex(R"(\w+\([^()]*(\([^()]*\))?[^()]*\))"), "");
        for (std::sregex_iterator it(outside_colour.begin(), outside_colour.end(), length), end; it != end; ++it)
            lengths.push_back((*it)[1]);
        // CSS lets blur and spread be left out, meaning zero: "0 2px" becomes 0, 2px, 0, 0.
        // Lengths are compared as text, so "0" and "0px" count as different.
        lengths.resize(4, "0");
        shapes.emplace_back(shadow.find("inset") != std::string::npos, lengths[2], lengths[3]);
    }
    return shapes;
}

std::vector<std::string> box_shadows_in(const std::string& block) {
    std::vector<std::string> values;
    // The value may span several lines, but it must end in a semicolon, even as the last
    // declaration of its block.
    const std::regex declaration(R"(box-shadow:\s*([^;]+);)");
    for (std::sregex_iterator it(block.begin(), block.end(), declaration), end; it != end; ++it)
        values.push_back((*it)[1]);
    return values;
}

// Returns the text from `opening` through the matching closing brace, so a keyframes block comes
// with all its steps. The result is empty when the opening is absent or its brace never closes.
std::string block_of(const std::string& css, const std::string& opening) {
    const auto start = css.find(opening);
    if (start == std::string::npos) return {};
    int depth = 0;
    for (auto i = css.find('{', start); i < css.size(); ++i) {
        depth += css[i] == '{' ? 1 : css[i] == '}' ? -1 : 0;
        if (depth == 0) return css.substr(start, i + 1 - start);
    }
    return {};
}

}  // namespace

// GTK's software renderer keeps a blurred corner for every blur radius and spread it has drawn and
// never frees them: a breath that varied the blur grew the greeter by 15 MiB in its first seconds.
// So every animated or transitioned shadow keeps its shapes and changes only offsets and colours.
TEST(LoginCss, AnimatedShadowsKeepTheirBlurAndSpread) {
    const auto css = login_css("");
    std::vector<std::pair<std::string, std::vector<std::string>>> changing;
    // at(0) throws if a rule has lost its box-shadow, so the test fails instead of comparing
    // nothing.
    changing.emplace_back(".login-entry: rest and focus",
                          std::vector{box_shadows_in(block_of(css, ".login-entry {")).at(0),
                                      box_shadows_in(block_of(css, ".login-entry:focus-within {")).at(0)});
    auto card_states = box_shadows_in(block_of(css, "@keyframes gg-breathe"));
    // The resting shadow goes in front because the loop below measures each state against the
    // first one.
    card_states.insert(card_states.begin(), box_shadows_in(block_of(css, ".login-card {")).at(0));
    changing.emplace_back(".login-card and its breath", card_states);
    // Each keyframes block is also compared within itself; one without shadows adds an empty list,
    // which passes.
    const std::regex keyframes(R"(@keyframes [\w-]+)");
    for (std::sregex_iterator it(css.begin(), css.end(), keyframes), end; it != end; ++it)
        changing.emplace_back(it->str(), box_shadows_in(block_of(css, it->str())));

    for (const auto& [what, states] : changing) {
        for (const auto& state : states)
            EXPECT_EQ(shadow_shapes(state), shadow_shapes(states.front())) << what << ": " << state;
    }
    // The resting shadow plus three from gg-breathe. Without this count, a breath whose shadows
    // were no longer found would pass the loop above.
    EXPECT_EQ(card_states.size(), 4u);
}
