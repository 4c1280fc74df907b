/*
 * Feeds generated stylesheets to GTK's CSS parser and expects an empty error list, both with named
 * colours and after resolve_palette_refs has replaced them.
 */
#include "gtk_fixture.hpp"
#include "theme/detail/inspect.hpp"
#include "theme/stylesheet.hpp"

#include <gtest/gtest.h>
#include <gtkmm/cssprovider.h>

namespace {

std::vector<theme::Palette> sample_palettes() {
    theme::Palette dark_hues = theme::builtin_palette();
    // Dark hues flip the computed inks, for example on-accent turns light on "#000080", and
    // "#ABCDEF" covers upper-case digits.
    dark_hues.red = "#1e1e2e";
    dark_hues.accent = "#000080";
    dark_hues.teal = "#ABCDEF";
    return {theme::builtin_palette(), dark_hues};
}

TEST(GeneratedCss, BaseStylesheetParsesWithoutErrors) {
    for (const auto& palette : sample_palettes()) {
        EXPECT_EQ(theme::detail::css_parsing_errors(theme::base_stylesheet(palette)), std::vector<std::string>{});
    }
}

TEST(GeneratedCss, ResolvedBaseStylesheetParsesWithoutErrors) {
    for (const auto& palette : sample_palettes()) {
        const auto resolved = theme::resolve_palette_refs(theme::base_stylesheet(palette), palette);
        EXPECT_EQ(theme::detail::css_parsing_errors(resolved), std::vector<std::string>{});
    }
}

TEST(GeneratedCss, ResolvedRulesStandAloneWithoutTheDefinitions) {
    // A widget-level provider sees no display-wide colour definitions.
    const auto palette = theme::builtin_palette();
    const auto resolved = theme::resolve_palette_refs(theme::base_stylesheet(palette), palette);
    std::string rules_only;
    std::istringstream lines(resolved);
    for (std::string line; std::getline(lines, line);) {
        // Dropping the definitions makes any reference that was left unresolved show up as a
        // parsing error, where the complete sheet could still satisfy it.
        if (!line.starts_with("@define-color")) rules_only += line + "\n";
    }
    EXPECT_EQ(theme::detail::css_parsing_errors(rules_only), std::vector<std::string>{});
}

}  // namespace
