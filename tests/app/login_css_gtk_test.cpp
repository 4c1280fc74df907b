// The login stylesheet must load in GTK 4.8 without a single parsing error: a
// rejected rule silently loses its look.

#include "app/login_css.hpp"

#include <gtest/gtest.h>
#include <gtkmm/cssprovider.h>
#include <theme/palette.hpp>
#include <theme/stylesheet.hpp>

#include <string>
#include <vector>

namespace {

std::vector<std::string> parsing_errors(const std::string& css) {
    std::vector<std::string> errors;
    auto provider = Gtk::CssProvider::create();
    provider->signal_parsing_error().connect(
        [&](const Glib::RefPtr<const Gtk::CssSection>& section, const Glib::Error& error) {
            errors.push_back(section->to_string() + ": " + error.what());
        });
    provider->load_from_data(css);
    return errors;
}

}  // namespace

TEST(LoginCssInGtk, TheParserCheckCatchesWhatGtkRejects) {
    EXPECT_FALSE(parsing_errors("window { colr: red; }").empty());
    EXPECT_FALSE(parsing_errors("@keyframes k { 0%, 100% { opacity: 1; } }").empty());
}

TEST(LoginCssInGtk, RawTextParsesAfterTheColourDefinitions) {
    const auto palette = theme::builtin_palette();
    for (const char* family : {"Varela Round", "", R"(Odd "Family" \ Name)"}) {
        // Unresolved, the references need the definitions a display-wide theme provides.
        const auto css = theme::base_stylesheet(palette) + glimgate::login_css(family);
        EXPECT_EQ(parsing_errors(css), std::vector<std::string>{}) << family;
    }
}

TEST(LoginCssInGtk, ResolvedAgainstTheBuiltInPaletteLeavesNoReferenceAndParses) {
    const auto palette = theme::builtin_palette();
    const auto resolved = theme::resolve_palette_refs(glimgate::login_css("Varela Round"), palette);
    // The only at-words left are the keyframe blocks.
    for (auto at = resolved.find('@'); at != std::string::npos; at = resolved.find('@', at + 1))
        EXPECT_EQ(resolved.compare(at, 10, "@keyframes"), 0) << resolved.substr(at, 20);
    EXPECT_NE(resolved.find("shade(#1a1a1a, 1.06)"), std::string::npos);
    EXPECT_NE(resolved.find("color: #f5f5f5"), std::string::npos);
    EXPECT_EQ(parsing_errors(resolved), std::vector<std::string>{});
}
