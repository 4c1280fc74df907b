/*
 * Checks the text that login_css returns by string search, without GTK or a display: the font
 * family's escaping in the window rule, the presence of selectors and keyframes, and the match
 * between the card's animations and the shake's.
 */
#include "app/login_css.hpp"

#include <gtest/gtest.h>

#include <regex>

using glimgate::login_css;

namespace {

std::string first_line(const std::string& css) { return css.substr(0, css.find('\n')); }

}  // namespace

// A control character becomes a backslash, its hex code and a space. The space ends the escape:
// without it the letters of "Feed" after the line feed would be read as further hex digits. An
// empty family leaves the declaration out altogether.
TEST(LoginCss, WindowRuleCarriesTheEscapedFamily) {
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
    // The whole first line is compared, so the window rule has to open the stylesheet and stay on
    // one line.
    for (const auto& c : cases) EXPECT_EQ(first_line(login_css(c.family)), c.window_rule);
}

// The needles are exact text, so a changed space or timing in the stylesheet fails here just as a
// missing rule does.
TEST(LoginCss, StylesEveryClassOfTheScreenAndDefinesItsAnimations) {
    const auto css = login_css("Varela Round");
    for (const char* needle :
         {".login-veil {",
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
          ".login-spinner.spinning { opacity: 1; animation: gg-spin 720ms linear infinite;",
          ".session-row:focus-within",
          ".session-icon {",
          ".login-session popover row:selected",
          ".user-icon {",
          ".user-name {",
          ".power-button {",
          ".power-button.armed {",
          ".power-status.error { color: #ff6b6b;",
          ".login-entry.caps-lock-on image.right",
          ".login-user dropdown > button {",
          "@keyframes gg-rise",
          "@keyframes gg-pop",
          "@keyframes gg-draw",
          "@keyframes gg-spin",
          "@keyframes gg-breathe",
          "@keyframes gg-shake",
          "gg-pop 480ms cubic-bezier(0.34, 1.56, 0.64, 1) 170ms both, gg-breathe 5s ease-in-out 1400ms infinite"})
        EXPECT_NE(css.find(needle), std::string::npos) << needle;
    // Rules come before keyframes, and keyframe steps are never comma-separated.
    EXPECT_LT(css.rfind(".login-user popover row:selected"), css.find("@keyframes"));
    // Matches a step list such as "0%, 100% {", which GTK's parser rejects.
    EXPECT_FALSE(std::regex_search(css, std::regex(R"(\d+%\s*,\s*\d+%\s*\{)")));
}

namespace {

// Returns the text between "animation: " and the next semicolon. The search runs from the selector
// to the end of the stylesheet, so the rule must have an animation of its own, or a later rule's
// would be returned. The brace after the selector keeps .login-card from matching
// .login-card.shake.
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
    // The extra character demands a comma after the card's list: for "a 1s" the shake must begin
    // with "a 1s,", so it has to add an animation and cannot merely lengthen the last one.
    EXPECT_EQ(shake.substr(0, card.size() + 1), card + ",") << shake;
}
