// The login stylesheet must load in GTK 4.8 without a single parsing error: a
// rejected rule silently loses its look.

#include "style/login_css.hpp"
#include <theme/detail/inspect.hpp>
#include <theme/palette.hpp>
#include <theme/stylesheet.hpp>

#include <gtest/gtest.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <string>
#include <vector>

using theme::detail::css_parsing_errors;

TEST(LoginCssInGtk, TheParserCheckCatchesWhatGtkRejects) {
    EXPECT_FALSE(css_parsing_errors("window { colr: red; }").empty());
    {
#if defined(__SANITIZE_ADDRESS__)
        // GTK 4.8 drops a 2-byte string when it rejects a keyframes selector list; the leak is its own.
        const __lsan::ScopedDisabler gtk_leaks_here;
#endif
        EXPECT_FALSE(css_parsing_errors("@keyframes k { 0%, 100% { opacity: 1; } }").empty());
    }
}

TEST(LoginCssInGtk, RawTextParsesAfterTheColourDefinitions) {
    const auto palette = theme::builtin_palette();
    for (const char* family : {"Varela Round", "", R"(Odd "Family" \ Name)", "Line\nFeed", "Carriage\rReturn\fFeed"}) {
        // Unresolved, the references need the definitions a display-wide theme provides.
        const auto css = theme::base_stylesheet(palette) + glimgate::login_css(family);
        EXPECT_EQ(css_parsing_errors(css), std::vector<std::string>{}) << family;
    }
}

TEST(LoginCssInGtk, TheRestingCardRuleParsesAndKeepsTheEntrance) {
    const auto css = theme::base_stylesheet(theme::builtin_palette()) + glimgate::login_css("Varela Round")
                     + std::string(glimgate::card_breathes_once_css);
    EXPECT_EQ(css_parsing_errors(css), std::vector<std::string>{});
    // It changes only how often the animations run, so the entrance stays as the stylesheet writes it.
    EXPECT_NE(glimgate::card_breathes_once_css.find("animation-iteration-count: 1;"), std::string::npos);
    EXPECT_EQ(glimgate::card_breathes_once_css.find("animation:"), std::string::npos);
}

// GTK keeps an animation running across a class change only while its name stays listed: a shake rule
// without the entrance would replay it, hiding the card for its delay after every failure.
TEST(LoginCssInGtk, TheShakeKeepsTheEntranceAndBreathListedOnEveryPath) {
    const std::string with_gpu = glimgate::login_css("");
    const std::string without_gpu = with_gpu + std::string(glimgate::card_breathes_once_css);
    for (const auto& css : {with_gpu, without_gpu}) {
        const auto rule = css.substr(css.rfind(".login-card.shake {"));
        const auto animations = rule.substr(0, rule.find('}'));
        for (const char* name : {"gg-pop 480ms", "gg-breathe 5s", "gg-shake 400ms"})
            EXPECT_NE(animations.find(name), std::string::npos) << name << " in " << animations;
    }
    const auto resting = without_gpu.substr(without_gpu.rfind(".login-card.shake,"));
    EXPECT_NE(resting.find("animation-iteration-count: 1;"), std::string::npos) << resting;
}

TEST(LoginCssInGtk, ResolvedAgainstTheBuiltInPaletteLeavesNoReferenceAndParses) {
    const auto palette = theme::builtin_palette();
    const auto resolved = theme::resolve_palette_refs(glimgate::login_css("Varela Round"), palette);
    // The only at-words left are the keyframe blocks.
    for (auto at = resolved.find('@'); at != std::string::npos; at = resolved.find('@', at + 1))
        EXPECT_EQ(resolved.compare(at, 10, "@keyframes"), 0) << resolved.substr(at, 20);
    EXPECT_NE(resolved.find("shade(#1a1a1a, 1.06)"), std::string::npos);
    EXPECT_NE(resolved.find("color: #f5f5f5"), std::string::npos);
    EXPECT_EQ(css_parsing_errors(resolved), std::vector<std::string>{});
}
