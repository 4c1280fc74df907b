// The accessibility menu driven from the keyboard (xdotool) on a drawn login screen: high contrast
// recolours the card, large text draws the whole screen larger with the card still inside the
// window, and a stand-in screen reader on the path is started and stopped, also by Super+Alt+S.
// With GLIMGATE_TEST_SHOTS naming a directory, the pictures checked are saved there.
#include "shell/login_screen.hpp"
#include "style/theming.hpp"
#include "themed_services.hpp"

#include <glib.h>
#include <gtest/gtest.h>
#include <gtkmm/window.h>
#include <run_until.hpp>
#include <widget_picture.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

using namespace glimgate;
using namespace glimgate::login;
using glimgate::testing::Picture;
using glimgate::testing::render;
using glimgate::testing::run_until;
using glimgate::testing::wait_for_frames;

namespace {

using Option = AccessibilityOption;

// The shell splits the names at spaces, so "Tab space Escape" becomes three presses in that order.
// True means only that xdotool exited with 0; the window handles the keys later in its main loop,
// so callers follow up with run_until.
bool keys(const std::string& names) { return std::system(("xdotool key --delay 40 " + names).c_str()) == 0; }

// A file that does not exist yet reads as an empty string, which lets the tests poll the reader's
// log before the script has created it.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The result is in the ancestor's coordinates, so bounds taken before and after a change of scale
// can be compared. A failed computation is recorded, but the test goes on with an empty rectangle.
graphene_rect_t bounds_in(Gtk::Widget& widget, Gtk::Widget& ancestor) {
    graphene_rect_t bounds{};
    EXPECT_TRUE(gtk_widget_compute_bounds(widget.gobj(), ancestor.gobj(), &bounds));
    return bounds;
}

class AccessibilityMenuScreen : public ::testing::Test, protected glimgate::testing::DrawnScreen {
protected:
    void SetUp() override {
        // A skip here leaves home unset, which is why TearDown checks it before removing anything.
        if (std::system("command -v xdotool >/dev/null") != 0) GTEST_SKIP() << "xdotool is not installed";
        home = glimgate::testing::drawing_home("accessibility");
        ASSERT_FALSE(home.empty());
        // Records that it ran, for which display, and that it was told to stop; waits until then
        // in bash itself: a waiting child could miss the signal and hold the test's output open.
        reader = home / "orca";
        // The trap is installed before "started" is logged, so a reader whose start has been seen
        // also records its stop. The pipe is opened for both reading and writing, so read blocks
        // instead of meeting an end of file; its name can go at once because descriptor 9 keeps it
        // open.
        std::ofstream(reader) << "#!/bin/bash\n"
                              << "log='" << (home / "reader.log").string() << "'\n"
                              << "trap 'echo stopped >> \"$log\"; exit 0' TERM\n"
                              << "echo \"started for $DISPLAY\" >> \"$log\"\n"
                              << "mkfifo \"$log.$$\" && exec 9<> \"$log.$$\" && rm \"$log.$$\"\n"
                              << "while :; do read -r -t 600 -u 9; done\n";
        // A file written by a stream is not executable, and the greeter has to be able to run this
        // one.
        std::filesystem::permissions(reader, std::filesystem::perms::owner_all);
    }

    // Leaves the screen at rest with the focus in the password entry and the X focus on the
    // window. The keyboard helpers rely on both. It returns void because the ASSERT macros need
    // that.
    void open_screen(int width, int height) {
        LoginInputs inputs;
        inputs.config.power.actions = {config::PowerAction::Suspend, config::PowerAction::PowerOff};
        inputs.sessions = {discovery::Session{"sway", "Sway", {"sway"}, discovery::SessionKind::Wayland, {}}};
        inputs.users = {discovery::UserEntry{"demo", "Demo", 1000}};
        LoginServices services = glimgate::testing::themed_services(worker);
        services.use_high_contrast = use_high_contrast;
        // Puts the script in the place of an installed reader. The lambda reads the fixture's
        // member when called, so the fixture has to outlive the app; TearDown drops the app first.
        services.find_screen_reader = [this] { return std::optional(reader.string()); };
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(width, height);
        app = build_login_screen(*window, mailbox.sender(), std::move(inputs), std::move(services));
        ASSERT_TRUE(show_password_prompt());
        // The focus sits on a widget inside the entry's frame, so its ancestry is checked and not
        // the frame itself.
        ASSERT_TRUE(run_until([&] {
            auto* focus = window->get_focus();
            return focus && focus->is_ancestor(*app->widgets().entry.frame);
        }));
        settled(*app->widgets().card);
        // xdotool types into the window that has the X input focus.
        ASSERT_EQ(std::system("xdotool search --sync --name '^glimgate$' windowfocus --sync"), 0);
    }

    void TearDown() override {
        // The app works on the window's widgets, so it goes before the window. The directory goes
        // last, as the reader's script and log are in it.
        app.reset();
        window.reset();
        if (!home.empty()) std::filesystem::remove_all(home);
    }

    // The card once its entrance is over: drawn the same twice running.
    Picture settled(Gtk::Widget& widget, const char* name = nullptr) {
        Picture previous;
        Picture picture;
        run_until([&] {
            // Without new frames in between, both pictures would show the same moment and a
            // running animation would pass for a finished one.
            wait_for_frames(widget, 3);
            picture = render(widget);
            // The width check keeps an empty first picture from matching the equally empty
            // starting value of previous.
            const bool same = picture.width > 0 && picture.pixels == previous.pixels;
            previous = picture;
            return same;
        });
        // The name is given only now, so the pictures compared on the way are not saved under it.
        if (name) render(widget, name);
        return picture;
    }

    Gtk::Widget& menu_button() { return *app->widgets().accessibility.button; }
    // Looks the option up among the toggles the menu really has; one that was not offered throws
    // and fails the test.
    Gtk::CheckButton& toggle(Option option) {
        for (const auto& [known, widget] : app->widgets().accessibility.toggles)
            if (known == option) return *widget;
        throw std::logic_error("no such toggle");
    }
    bool menu_button_focused() {
        auto* focus = window->get_focus();
        // The focus may be on the button itself or on a widget inside it.
        return focus && (focus == &menu_button() || focus->is_ancestor(menu_button()));
    }
    // Tab from the entry until the menu's button has the focus, then open it.
    void open_menu_by_keyboard() {
        // Twelve presses bound the search. With the focus already on the button, as it may be
        // after Escape closed the menu, no Tab is sent.
        for (int presses = 0; presses < 12 && !menu_button_focused(); ++presses) {
            auto* before = window->get_focus();
            ASSERT_TRUE(keys("Tab"));
            // Waits for each Tab to take effect; otherwise the loop would look at the old focus
            // and press once too often.
            ASSERT_TRUE(run_until([&] { return window->get_focus() != before; })) << "Tab moved nothing";
        }
        ASSERT_TRUE(menu_button_focused()) << "Tab never reaches the accessibility button";
        ASSERT_TRUE(keys("space"));
        // The menu opens with the focus on high contrast. The tests count from there: one Tab
        // reaches large text, two reach the screen reader.
        ASSERT_TRUE(run_until([&] { return toggle(Option::HighContrast).has_focus(); })) << "the menu did not open";
    }
    std::string reader_log() { return read_file(home / "reader.log"); }

    std::filesystem::path reader;
};

TEST_F(AccessibilityMenuScreen, HighContrastRecoloursTheCardAndRevertsWhenTurnedOff) {
    open_screen(1280, 720);
    auto& card = *app->widgets().card;
    const auto black = [](const Picture& p) { return p.pixels_near(0, 0, p.width, p.height, 0x000000, 2); };
    const auto plain = settled(card, "accessibility-card.png");
    ASSERT_GT(plain.width, 0);

    open_menu_by_keyboard();
    render(*window, "accessibility-menu.png");
    ASSERT_TRUE(keys("space"));
    ASSERT_TRUE(run_until([&] { return app->accessibility().high_contrast; })) << "Space did not toggle it";
    ASSERT_TRUE(keys("Escape"));
    const auto contrast = settled(card, "accessibility-card-high-contrast.png");
    render(*window, "accessibility-screen-high-contrast.png");
    // The built-in card is a dark grey; high contrast's is black.
    EXPECT_GT(black(contrast), black(plain) + plain.width * plain.height / 3) << "the card kept its colours";

    open_menu_by_keyboard();
    ASSERT_TRUE(keys("space Escape"));
    ASSERT_TRUE(run_until([&] { return !app->accessibility().high_contrast; }));
    const auto again = settled(card);
    // A twentieth of the area is allowed as a difference, 6000 pixels on that same card, far below
    // the third that high contrast must add.
    EXPECT_LT(black(again), black(plain) + plain.width * plain.height / 20) << "the card stayed in high contrast";
}

TEST_F(AccessibilityMenuScreen, LargeTextDrawsTheScreenLargerWithTheCardInside) {
    open_screen(1280, 720);
    auto& card = *app->widgets().card;
    auto& entry = *app->widgets().entry.frame;
    const auto before = bounds_in(entry, *window);

    open_menu_by_keyboard();
    ASSERT_TRUE(keys("Tab space Escape"));
    ASSERT_TRUE(run_until([&] { return app->accessibility().large_text; })) << "Space did not toggle it";
    settled(card, "accessibility-card-large-text.png");
    render(*window, "accessibility-screen-large-text.png");
    const auto after = bounds_in(entry, *window);
    // Comparing ratios makes the check independent of the font's real size. Height and width must
    // both grow by the same factor, within 0.05.
    EXPECT_NEAR(after.size.height / before.size.height, large_text_scale, 0.05) << "the entry's text is not larger";
    EXPECT_NEAR(after.size.width / before.size.width, large_text_scale, 0.05);
    const auto card_bounds = bounds_in(card, *window);
    // In window coordinates 0 is the left or top edge, so these four checks keep the whole card
    // inside the window.
    EXPECT_GE(card_bounds.origin.x, 0);
    EXPECT_GE(card_bounds.origin.y, 0);
    EXPECT_LE(card_bounds.origin.x + card_bounds.size.width, window->get_width()) << "the card spills over";
    EXPECT_LE(card_bounds.origin.y + card_bounds.size.height, window->get_height()) << "the card spills over";

    open_menu_by_keyboard();
    ASSERT_TRUE(keys("Tab space Escape"));
    ASSERT_TRUE(run_until([&] { return !app->accessibility().large_text; }));
    settled(card);
    EXPECT_NEAR(bounds_in(entry, *window).size.height, before.size.height, 0.5);
}

TEST_F(AccessibilityMenuScreen, TheScreenReaderRunsWhileChosenAndEndsWithTheGreeter) {
    open_screen(1280, 720);
    // Rereads the log on each poll and counts the starts. The count must match exactly, so a
    // missing or surplus start is not accepted.
    const auto started = [&](std::size_t times) {
        std::size_t found = 0;
        for (auto at = reader_log().find("started"); at != std::string::npos; at = reader_log().find("started", at + 1))
            ++found;
        return found == times;
    };
    // GNOME's shortcut turns it on; the toggle follows.
    ASSERT_TRUE(keys("super+alt+s"));
    ASSERT_TRUE(run_until([&] { return app->accessibility().screen_reader; })) << "Super+Alt+S did nothing";
    ASSERT_TRUE(run_until([&] { return started(1); })) << "the screen reader was not started";
    // Comparing the whole log shows that the reader ran once, got the right display and has not
    // been stopped.
    EXPECT_EQ(reader_log(), "started for " + std::string(g_getenv("DISPLAY")) + "\n");
    EXPECT_TRUE(toggle(Option::ScreenReader).get_active());

    open_menu_by_keyboard();
    ASSERT_TRUE(keys("Tab Tab space"));
    ASSERT_TRUE(run_until([&] { return reader_log().find("stopped") != std::string::npos; }))
        << "turning it off did not stop it";
    // The menu is still open with the focus on the same toggle, so Space alone turns the reader on
    // again.
    ASSERT_TRUE(keys("space"));
    ASSERT_TRUE(run_until([&] { return started(2); })) << "turning it on again did not start it";
    // Searches only after the latest start, since the first run's "stopped" is still in the log.
    EXPECT_EQ(reader_log().find("stopped", reader_log().rfind("started")), std::string::npos);

    app.reset();
    // The log already holds one stop from before the second start, so only a stop after the last
    // start counts.
    ASSERT_TRUE(run_until([&] { return reader_log().rfind("stopped") > reader_log().rfind("started"); }))
        << "the screen reader outlived the screen";
}

}  // namespace
