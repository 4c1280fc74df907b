/*
 * Shows real GTK windows and checks the theme they receive, both as the CSS text in a window's
 * record and as the ink colour of a button deep inside it. A typical test writes palette files,
 * attaches and presents a window, waits for its record to name the output, then changes a file or
 * calls the library and compares. Results that arrive through signals or file events are polled,
 * while those of direct calls are read at once. The tests share one set of paths, so the fixture
 * clears the files before and after each test.
 */
#include "gtk_fixture.hpp"
#include "scoped_environment.hpp"
#include "theme/detail/inspect.hpp"
#include "theme/gtk.hpp"
#include "theme/output.hpp"
#include "theme/stylesheet.hpp"

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/window.h>

namespace {

using namespace std::chrono_literals;
using theme::detail::window_theme;
using theme_test::parsed_css;
using theme_test::paths;
using theme_test::provider_css;
using theme_test::run_until;

// Xvfb's only output.
const std::string output = "screen";

// The palette references are replaced before parsing, as in a window's own base provider. Parsing
// gives both sides of a comparison the same formatting.
std::string resolved_base(const theme::Palette& palette) {
    return parsed_css(theme::resolve_palette_refs(theme::base_stylesheet(palette), palette));
}

// Equals the palette expected from a file that sets only color4: {"color4": "#000080"} changes the
// accent and leaves the other built-in colours.
theme::Palette with_accent(std::string accent) {
    theme::Palette palette = theme::builtin_palette();
    palette.accent = std::move(accent);
    return palette;
}

// A window whose suggested-action button sits a few containers deep; the
// button's ink shows which palette reached it.
struct TestWindow {
    Gtk::Window window;
    Gtk::Box outer{Gtk::Orientation::VERTICAL};
    Gtk::Box inner{Gtk::Orientation::HORIZONTAL};
    Gtk::Button button{"Log in"};

    TestWindow() {
        button.add_css_class("suggested-action");
        inner.append(button);
        outer.append(inner);
        window.set_child(outer);
        window.set_default_size(200, 100);
    }
    GtkWidget* widget(Gtk::Widget& w) { return GTK_WIDGET(w.gobj()); }
};

class WindowTheme : public testing::Test {
protected:
    // For the output "screen" this is palettes/screen.json; the trigger that makes the library
    // read it again is themes/screen.css.
    std::filesystem::path palette_file = paths().theme_dir() / "palettes" / (output + ".json");
    std::filesystem::path themes_dir = paths().theme_dir() / "themes";

    void SetUp() override { clear_files(); }
    void TearDown() override { clear_files(); }

    void clear_files() {
        theme_test::remove_file(palette_file);
        theme_test::remove_file(paths().wal_file());
        // These are the names the tests write in the themes directory. A test that writes another
        // one must add it here, or the file stays behind for the next test.
        for (const char* name : {"screen.css", "screen.json", "screen.tmp", "other.css"}) {
            theme_test::remove_file(themes_dir / name);
        }
    }

    // The count shows how often the library generated the extra sheet. The sheet uses palette
    // references, so the provider's text also shows whether they were replaced with colours.
    static std::shared_ptr<const theme::WindowCssGenerator> counting_generator(int& calls) {
        return std::make_shared<const theme::WindowCssGenerator>([&calls](const theme::Palette&) {
            ++calls;
            return std::string("button.probe { color: @accent; background-color: @on-bg; }");
        });
    }

    // Waits only until the window is tied to the output; it says nothing about which palette was
    // loaded.
    static bool themed(const Gtk::Window& window) {
        return run_until([&] {
            const auto record = window_theme(window);
            return record && record->output_name == output;
        });
    }

    // Polls because a re-theme may come from a later file event. The whole sheet is compared, and
    // a window without a record counts as not yet matching.
    static bool base_holds(const Gtk::Window& window, const theme::Palette& palette) {
        const auto expected = resolved_base(palette);
        return run_until([&] {
            const auto record = window_theme(window);
            return record && provider_css(record->base) == expected;
        });
    }

    // Lets the window's late signals ("enter-monitor" after "map") run before a
    // test changes files, so that only the change under test can re-theme it.
    static void settle() { theme_test::run_for(300ms); }

    // Checks the colour the widget really uses, which shows that the style reached it and not just
    // the provider.
    static bool ink_is(GtkWidget* widget, std::string_view ink) {
        return run_until([&] { return theme_test::color_of(widget) == ink; }, 2s);
    }
};

TEST_F(WindowTheme, WithoutPaletteFilesEveryProviderHoldsTheBuiltinPalette) {
    theme::install_theme();
    TestWindow w;
    int calls = 0;
    theme::attach_window(w.window, counting_generator(calls));
    EXPECT_FALSE(window_theme(w.window)) << "not on an output before it is shown";
    w.window.present();
    ASSERT_TRUE(themed(w.window));

    const auto builtin = theme::builtin_palette();
    const auto record = window_theme(w.window);
    EXPECT_EQ(provider_css(record->base), resolved_base(builtin));
    // The built-in accent #eab672 and on-bg #f5f5f5 take the place of @accent and @on-bg.
    EXPECT_EQ(provider_css(record->extra), parsed_css("button.probe { color: #eab672; background-color: #f5f5f5; }"));
    // Unlike a window's base sheet, the display-wide one is expected with its palette references
    // unresolved.
    EXPECT_EQ(provider_css(theme::detail::display_provider(theme::detail::ProviderSlot::theme)),
              parsed_css(theme::base_stylesheet(builtin)));
    EXPECT_TRUE(std::filesystem::is_directory(themes_dir));
    EXPECT_TRUE(ink_is(w.widget(w.button), theme::dark_ink));
}

TEST_F(WindowTheme, TouchingTheOutputCssReThemesFromTheOutputPalette) {
    TestWindow w;
    int calls = 0;
    theme::attach_window(w.window, counting_generator(calls));
    w.window.present();
    ASSERT_TRUE(themed(w.window));
    ASSERT_TRUE(ink_is(w.widget(w.button), theme::dark_ink));

    // A dark accent needs the light ink; only the window's own providers say so.
    theme_test::replace_file(palette_file, R"({"color4": "#000080"})");
    // The palette is replaced before the trigger is written, because the trigger is what causes
    // the read; in the other order the old palette could be loaded.
    theme_test::write_file(themes_dir / "screen.css", "");
    ASSERT_TRUE(base_holds(w.window, with_accent("#000080")));
    // Read without polling, so the extra sheet must already be up to date once the base sheet is.
    // Only the accent differs from the built-in result.
    EXPECT_EQ(provider_css(window_theme(w.window)->extra),
              parsed_css("button.probe { color: #000080; background-color: #f5f5f5; }"));
    EXPECT_TRUE(ink_is(w.widget(w.button), theme::light_ink)) << "the deep button is not re-themed";

    // Rewriting the palette and touching the trigger again re-themes again.
    theme_test::replace_file(palette_file, R"({"colors": {"color4": "#ffffff"}})");
    theme_test::write_file(themes_dir / "screen.css", "again");
    // This file nests color4 under "colors", and it must set the accent just as the flat form did.
    EXPECT_TRUE(base_holds(w.window, with_accent("#ffffff")));
    EXPECT_TRUE(ink_is(w.widget(w.button), theme::dark_ink));
}

TEST_F(WindowTheme, OtherTriggerFilesReThemeNothing) {
    TestWindow w;
    theme::attach_window(w.window);
    w.window.present();
    ASSERT_TRUE(themed(w.window));
    settle();
    ASSERT_TRUE(base_holds(w.window, theme::builtin_palette()));

    // With a different palette waiting on disk, a re-theme by mistake would show up as the accent
    // #000080.
    theme_test::replace_file(palette_file, R"({"color4": "#000080"})");
    theme_test::write_file(themes_dir / "screen.json", "");
    theme_test::write_file(themes_dir / "other.css", "");
    theme_test::write_file(themes_dir / "screen.tmp", "");
    // The rename puts a file under the trigger's name without writing to that name, and this must
    // not count as a touch.
    std::filesystem::rename(themes_dir / "screen.tmp", themes_dir / "screen.css");
    // Polling cannot show that nothing happens, so the test gives a wrong re-theme a fixed time to
    // appear.
    theme_test::run_for(300ms);
    EXPECT_EQ(provider_css(window_theme(w.window)->base), resolved_base(theme::builtin_palette()));

    // A direct write does re-theme, which shows that the trigger was working and the palette was
    // readable during the checks above.
    theme_test::write_file(themes_dir / "screen.css", "");
    EXPECT_TRUE(base_holds(w.window, with_accent("#000080")));
}

TEST_F(WindowTheme, InvalidOutputPaletteFallsBackToTheWallpaperPalette) {
    theme_test::write_file(paths().wal_file(), R"({"colors": {"color4": "#123456"}})");
    // Here color4 is a number instead of a colour string, so the file is rejected and the accent
    // comes from the wallpaper file, #123456.
    theme_test::write_file(palette_file, R"({"color4": 4})");
    TestWindow w;
    theme::attach_window(w.window);
    w.window.present();
    ASSERT_TRUE(themed(w.window));
    EXPECT_TRUE(base_holds(w.window, with_accent("#123456")));
    EXPECT_FALSE(window_theme(w.window)->extra) << "no extra provider without a generator";
}

TEST_F(WindowTheme, AttachingTwiceConnectsHandlersOnceAndReThemes) {
    TestWindow once;
    TestWindow twice;
    int once_calls = 0;
    int twice_calls = 0;
    theme::attach_window(once.window, counting_generator(once_calls));
    theme::attach_window(twice.window, counting_generator(twice_calls));
    // Handlers connected twice would make this window's count higher. Comparing it with a window
    // attached once avoids fixing how many calls showing a window takes.
    theme::attach_window(twice.window, counting_generator(twice_calls));
    once.window.present();
    twice.window.present();
    ASSERT_TRUE(themed(once.window));
    ASSERT_TRUE(themed(twice.window));
    // Leaves time for late signals, so that their calls are in both counts.
    theme_test::run_for(300ms);
    EXPECT_GT(once_calls, 0);
    EXPECT_EQ(twice_calls, once_calls);

    // Attaching a shown window again re-themes it at once, with the new generator.
    theme_test::replace_file(palette_file, R"({"color4": "#000080"})");
    const int before = twice_calls;
    // No trigger is touched, so the new accent can only come from this call. It passes no
    // generator, so the old one must not run again.
    theme::attach_window(twice.window);
    EXPECT_EQ(twice_calls, before);
    EXPECT_EQ(provider_css(window_theme(twice.window)->base), resolved_base(with_accent("#000080")));
    // A window that once had a generator keeps an extra provider with an empty sheet; one that
    // never had a generator has no extra provider at all.
    EXPECT_EQ(provider_css(window_theme(twice.window)->extra), parsed_css(""));
}

TEST_F(WindowTheme, ShowingAWindowParsesItsStylesheetsOnce) {
    TestWindow w;
    int calls = 0;
    theme::attach_window(w.window, counting_generator(calls));
    w.window.present();
    ASSERT_TRUE(themed(w.window));
    // A repeated parse would come from signals that arrive after the first theming, so they must
    // run before the count is read.
    settle();
    EXPECT_EQ(calls, 1) << "realize, map and entering the monitor name the same output";
}

TEST_F(WindowTheme, WidgetsAddedLaterAreStyledAtTheNextMapOrChildChange) {
    // The dark accent gives the window light ink while the display-wide theme gives dark ink, so a
    // button's colour tells which of the two reached it.
    theme_test::write_file(palette_file, R"({"color4": "#000080"})");
    TestWindow w;
    theme::attach_window(w.window);
    w.window.present();
    ASSERT_TRUE(themed(w.window));
    ASSERT_TRUE(ink_is(w.widget(w.button), theme::light_ink));
    settle();

    Gtk::Button deep("Later");
    deep.add_css_class("suggested-action");
    // Appended to an inner box, so the window's own child stays the same and nothing tells the
    // library about the new button.
    w.inner.append(deep);
    theme_test::run_for(100ms);
    EXPECT_EQ(theme_test::color_of(w.widget(deep)), theme::dark_ink) << "only the display-wide theme so far";
    // Hiding and presenting again makes the window map a second time.
    w.window.hide();
    w.window.present();
    EXPECT_TRUE(ink_is(w.widget(deep), theme::light_ink)) << "the next map applies the window's providers";

    Gtk::Box replacement;
    Gtk::Button direct("Direct");
    direct.add_css_class("suggested-action");
    replacement.append(direct);
    // Replacing the window's direct child is a change the library reacts to without a new map.
    w.window.set_child(replacement);
    EXPECT_TRUE(ink_is(w.widget(direct), theme::light_ink)) << "a change of the window's children applies them";
}

TEST_F(WindowTheme, AForcedPaletteColoursWindowsUntilLifted) {
    TestWindow shown;
    int calls = 0;
    theme::attach_window(shown.window, counting_generator(calls));
    shown.window.present();
    ASSERT_TRUE(themed(shown.window));
    const auto contrast = theme::high_contrast_palette();

    // The checks that follow do not poll the providers, so the call must re-theme shown windows
    // before it returns.
    theme::force_palette(contrast);
    EXPECT_EQ(provider_css(window_theme(shown.window)->base), resolved_base(contrast));
    EXPECT_EQ(provider_css(window_theme(shown.window)->extra),
              parsed_css("button.probe { color: #ffff00; background-color: #f5f5f5; }"));
    EXPECT_TRUE(ink_is(shown.widget(shown.button), theme::dark_ink));

    // A window attached meanwhile takes the forced palette too, and keeps it when its output's changes.
    TestWindow later;
    theme::attach_window(later.window);
    later.window.present();
    ASSERT_TRUE(base_holds(later.window, contrast));
    // No palette file exists in this test, so a reload that ignored the forced palette would bring
    // back the built-in one.
    theme::detail::reload_output_theme(output);
    EXPECT_EQ(provider_css(window_theme(later.window)->base), resolved_base(contrast));

    // An empty optional lifts the forced palette, and both windows go back to their output's
    // palette, which without files is the built-in one.
    theme::force_palette(std::nullopt);
    EXPECT_EQ(provider_css(window_theme(shown.window)->base), resolved_base(theme::builtin_palette()));
    EXPECT_EQ(provider_css(window_theme(later.window)->base), resolved_base(theme::builtin_palette()));
}

TEST_F(WindowTheme, DestroyedWindowsLeaveTheRegistry) {
    // Compared as a difference, so windows already registered do not matter.
    const auto before = theme::detail::themed_window_count();
    {
        TestWindow w;
        theme::attach_window(w.window);
        w.window.present();
        ASSERT_TRUE(themed(w.window));
        EXPECT_EQ(theme::detail::themed_window_count(), before + 1);
    }
    // Polled, since the window's teardown may need further turns of the main loop.
    EXPECT_TRUE(run_until([&] { return theme::detail::themed_window_count() == before; }));
}

TEST_F(WindowTheme, ExtraGeneratorCallingBackIntoTheLibraryStopsTheProgram) {
    // The statement runs in a child process, so its abort does not end the test program. The
    // window is mapped before it is attached, so attaching themes it at once and runs the
    // generator, whose call to install_theme enters the library again.
    EXPECT_DEATH(
        {
            TestWindow w;
            w.window.present();
            run_until([&] { return w.window.get_mapped(); });
            theme::attach_window(w.window, std::make_shared<const theme::WindowCssGenerator>([](const theme::Palette&) {
                                     theme::install_theme();
                                     return std::string();
                                 }));
        },
        "called back into itself");
}

}  // namespace
