/*
 * Exercises the display-wide stylesheets against a running GTK: tests write, replace or delete
 * files, let the main loop run, and compare what the providers hold. Both sides of a comparison
 * are in the form GTK prints after parsing, so formatting differences do not count. Providers and
 * file watchers outlive a single test, so the DisplayTheme fixture returns to the builtin state
 * before and after each one.
 */
#include "gtk_fixture.hpp"
#include "scoped_environment.hpp"
#include "theme/detail/inspect.hpp"
#include "theme/gtk.hpp"
#include "theme/stylesheet.hpp"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using theme::detail::display_provider;
using theme::detail::ProviderSlot;
using theme_test::parsed_css;
using theme_test::paths;
using theme_test::provider_css;
using theme_test::run_until;

const std::string app_css = "label.app { color: @accent; }";

class DisplayTheme : public testing::Test {
protected:
    std::filesystem::path theme_file = paths().theme_dir() / "theme.css";
    int app_css_runs = 0;

    void SetUp() override {
        // Both files must be gone before install_theme, which would otherwise pick up what an
        // earlier test left.
        theme_test::remove_file(theme_file);
        theme_test::remove_file(paths().wal_file());
        theme::install_theme();
        theme::set_app_css([this]() -> std::optional<std::string> {
            ++app_css_runs;
            return app_css;
        });
        // Setting the generator already runs it once, so the count restarts here and shows only
        // the runs a test causes.
        app_css_runs = 0;
    }
    void TearDown() override {
        theme_test::remove_file(theme_file);
        theme_test::remove_file(paths().wal_file());
        // Replaces the generator that captured this fixture; a later reload would otherwise call
        // it after the fixture is destroyed.
        theme::set_app_css([] { return std::optional<std::string>(); });
        theme::install_theme();
    }

    // File events reach the library through the main loop, so the condition is polled while the
    // loop runs instead of being checked once.
    bool theme_provider_holds(const std::string& css) {
        return run_until([&] { return provider_css(display_provider(ProviderSlot::theme)) == parsed_css(css); });
    }
};

TEST_F(DisplayTheme, WithoutFilesTheBuiltinPaletteIsInstalled) {
    EXPECT_EQ(provider_css(display_provider(ProviderSlot::theme)),
              parsed_css(theme::base_stylesheet(theme::builtin_palette())));
    EXPECT_EQ(provider_css(display_provider(ProviderSlot::application)), parsed_css(app_css));
    EXPECT_TRUE(std::filesystem::is_directory(paths().theme_dir()));
}

TEST_F(DisplayTheme, WallpaperPaletteIsUsedWhenThereIsNoThemeFile) {
    // color4 is the key that feeds accent, so accent is the one field in which the expected
    // palette differs.
    theme_test::write_file(paths().wal_file(), R"({"colors": {"color4": "#336699"}})");
    theme::install_theme();
    theme::Palette expected = theme::builtin_palette();
    expected.accent = "#336699";
    EXPECT_EQ(provider_css(display_provider(ProviderSlot::theme)), parsed_css(theme::base_stylesheet(expected)));
}

TEST_F(DisplayTheme, ThemeFileIsFollowedThroughCreationChangeRenameAndDeletion) {
    const std::string created = "window { color: #010203; }";
    theme_test::write_file(theme_file, created);
    EXPECT_TRUE(theme_provider_holds(created));
    EXPECT_TRUE(run_until([&] { return app_css_runs > 0; })) << "application stylesheet not regenerated";

    const std::string changed = "window { color: #040506; }";
    theme_test::write_file(theme_file, changed);
    EXPECT_TRUE(theme_provider_holds(changed));

    const std::string renamed = "window { color: #070809; }";
    // Here a finished file is renamed over the old one, which a watcher sees differently from a
    // write into the existing file.
    theme_test::replace_file(theme_file, renamed);
    EXPECT_TRUE(theme_provider_holds(renamed));

    // Cleared so that the check below needs a run that comes after this point, not one from the
    // creation or the changes above.
    app_css_runs = 0;
    theme_test::remove_file(theme_file);
    EXPECT_TRUE(theme_provider_holds(theme::base_stylesheet(theme::builtin_palette())));
    EXPECT_TRUE(run_until([&] { return app_css_runs > 0; })) << "application stylesheet not regenerated";
    EXPECT_EQ(provider_css(display_provider(ProviderSlot::application)), parsed_css(app_css));
}

TEST_F(DisplayTheme, OtherFilesOfTheDirectoryAreIgnored) {
    // The palette changes, but only an event on the theme file may pick it up.
    theme_test::write_file(paths().wal_file(), R"({"colors": {"color4": "#336699"}})");
    theme_test::write_file(paths().theme_dir() / "theme.css.bak", "x");
    theme_test::write_file(paths().theme_dir() / "other.css", "x");
    // The same file name, but in a subdirectory, must not count as the theme file.
    theme_test::write_file(paths().theme_dir() / "palettes/theme.css", "x");
    // The absence of a reaction cannot be waited for, so the loop gets a fixed time in which a
    // wrong event would show.
    theme_test::run_for(300ms);
    EXPECT_EQ(provider_css(display_provider(ProviderSlot::theme)),
              parsed_css(theme::base_stylesheet(theme::builtin_palette())));
    EXPECT_EQ(app_css_runs, 0);

    // Creating and deleting the real theme file does trigger a reload. With no theme file left,
    // the wallpaper palette written at the start now appears, which proves that the watcher was
    // alive and that the change had been waiting.
    theme_test::write_file(theme_file, "");
    theme_test::remove_file(theme_file);
    theme::Palette expected = theme::builtin_palette();
    expected.accent = "#336699";
    EXPECT_TRUE(theme_provider_holds(theme::base_stylesheet(expected)));
    theme_test::remove_file(paths().theme_dir() / "theme.css.bak");
    theme_test::remove_file(paths().theme_dir() / "other.css");
}

TEST_F(DisplayTheme, RepeatedCallsKeepTheirWatchersAndProviders) {
    const auto theme_monitor = theme::detail::file_monitor(theme::detail::MonitorSlot::theme_reload);
    const auto app_monitor = theme::detail::file_monitor(theme::detail::MonitorSlot::application_reload);
    const auto provider = display_provider(ProviderSlot::theme);
    // Without this, null pointers would compare equal below and the test would pass with nothing
    // installed.
    ASSERT_TRUE(theme_monitor && app_monitor && provider);
    EXPECT_NE(theme_monitor, app_monitor);
    // Repeated calls must reuse the same objects and only replace the content, so identity is
    // compared as well as text.
    theme::install_theme();
    theme::set_app_css([] { return std::optional<std::string>("label { opacity: 0.5; }"); });
    EXPECT_EQ(theme::detail::file_monitor(theme::detail::MonitorSlot::theme_reload), theme_monitor);
    EXPECT_EQ(theme::detail::file_monitor(theme::detail::MonitorSlot::application_reload), app_monitor);
    EXPECT_EQ(display_provider(ProviderSlot::theme), provider);
    EXPECT_EQ(provider_css(display_provider(ProviderSlot::application)), parsed_css("label { opacity: 0.5; }"));
}

TEST_F(DisplayTheme, GeneratorWithoutTextKeepsTheLastStylesheet) {
    theme::set_app_css([] { return std::optional<std::string>(); });
    EXPECT_EQ(provider_css(display_provider(ProviderSlot::application)), parsed_css(app_css));
}

// The statement runs in a child process, so the abort leaves this process and its installed
// stylesheets untouched. The pattern is matched against the child's error output.
TEST_F(DisplayTheme, GeneratorCallingBackIntoTheLibraryStopsTheProgram) {
    EXPECT_DEATH(theme::set_app_css([]() -> std::optional<std::string> {
                     theme::install_theme();
                     return std::nullopt;
                 }),
                 "called back into itself");
}

// Adds a probe provider to the display at the given priority and reports
// whether a label takes its colour over the library's providers.
bool probe_wins(guint priority, GtkWidget* label) {
    auto probe = Gtk::CssProvider::create();
    probe->load_from_data("label { color: #fedcba; }");
    gtk_style_context_add_provider_for_display(gdk_display_get_default(), GTK_STYLE_PROVIDER(probe->gobj()), priority);
    const bool wins = theme_test::color_of(label) == "#fedcba";
    // Removed before returning, so that one probe cannot decide the colour seen by the next check.
    gtk_style_context_remove_provider_for_display(gdk_display_get_default(), GTK_STYLE_PROVIDER(probe->gobj()));
    return wins;
}

TEST(UserCss, FileIsLoadedEmptiedAndRefilled) {
    theme_test::TempDir dir;
    const auto file = dir.path() / "style.css";
    theme::load_user_css(file);
    EXPECT_FALSE(display_provider(ProviderSlot::user)) << "no provider for a missing file";

    theme_test::write_file(file, "label { color: #0a0b0c; }");
    theme::load_user_css(file);
    const auto provider = display_provider(ProviderSlot::user);
    ASSERT_TRUE(provider);
    EXPECT_EQ(provider_css(provider), parsed_css("label { color: #0a0b0c; }"));

    theme_test::remove_file(file);
    theme::load_user_css(file);
    // The provider stays the same object when the file disappears; only its content is emptied.
    EXPECT_EQ(display_provider(ProviderSlot::user), provider);
    EXPECT_EQ(provider_css(provider), parsed_css(""));

    theme_test::write_file(file, "label { color: \xFF; }");
    theme::load_user_css(file);
    EXPECT_EQ(provider_css(provider), parsed_css("")) << "a file that is not UTF-8 is unreadable";

    theme_test::write_file(file, "label { color: #0d0e0f; }");
    theme::load_user_css(file);
    EXPECT_EQ(display_provider(ProviderSlot::user), provider);
    EXPECT_EQ(provider_css(provider), parsed_css("label { color: #0d0e0f; }"));

    // A new widget has a floating reference; sinking it makes the test the owner, which the
    // g_object_unref at the end releases.
    GtkWidget* widget = g_object_ref_sink(gtk_label_new("x"));
    EXPECT_EQ(theme_test::color_of(widget), "#0d0e0f");
    // Winning at 801 and losing at 799 pins the provider around 800, GTK's user priority.
    EXPECT_TRUE(probe_wins(801, widget));
    EXPECT_FALSE(probe_wins(799, widget));
    // Loading a missing file empties the provider, so its colour cannot override the theme and
    // application stylesheets for the rest of the process.
    theme::load_user_css(dir.path() / "missing.css");
    EXPECT_NE(theme_test::color_of(widget), "#0d0e0f");
    g_object_unref(widget);
}

TEST_F(DisplayTheme, ProvidersSitAtTheirPriorities) {
    GtkWidget* widget = g_object_ref_sink(gtk_label_new("x"));

    theme_test::write_file(theme_file, "label { color: #000001; }");
    theme::install_theme();
    // A generator without text keeps app_css installed, but its selector needs the class "app",
    // which this label lacks, so the theme's colour shows.
    theme::set_app_css([] { return std::optional<std::string>(); });
    EXPECT_EQ(theme_test::color_of(widget), "#000001");
    // The same bracketing as for the user stylesheet, here around 600, GTK's application priority.
    EXPECT_TRUE(probe_wins(601, widget));
    EXPECT_FALSE(probe_wins(599, widget));

    theme::set_app_css([] { return std::optional<std::string>("label { color: #000002; }"); });
    EXPECT_EQ(theme_test::color_of(widget), "#000002") << "the application stylesheet comes after the theme";
    EXPECT_TRUE(probe_wins(601, widget));
    g_object_unref(widget);
}

}  // namespace
