// The card as drawn with the login stylesheet and the built-in palette: an armed power button in
// the palette's red, and the Caps Lock warning in its yellow once Caps Lock is pressed (xdotool).
// With GLIMGATE_TEST_SHOTS naming a directory, the pictures checked are saved there.
#include "shell/login_screen.hpp"
#include "themed_services.hpp"

#include <glib.h>
#include <gtest/gtest.h>
#include <gtkmm/revealer.h>
#include <gtkmm/window.h>
#include <run_until.hpp>
#include <widget_picture.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

using namespace glimgate;
using namespace glimgate::login;
using config::PowerAction;
using glimgate::testing::Picture;
using glimgate::testing::render;
using glimgate::testing::run_until;
using glimgate::testing::wait_for_frames;

namespace {

// The built-in palette's red and yellow (the yellow is close to its accent).
constexpr std::uint32_t palette_red = 0xb98749;
constexpr std::uint32_t palette_yellow = 0xe3a85c;

bool press_caps_lock() { return std::system("xdotool key Caps_Lock") == 0; }

class CardScreen : public ::testing::Test, protected glimgate::testing::DrawnScreen {
protected:
    void SetUp() override {
        home = glimgate::testing::drawing_home("card");
        ASSERT_FALSE(home.empty());

        LoginInputs inputs;
        inputs.config.power.actions = {PowerAction::Suspend, PowerAction::PowerOff};
        inputs.sessions = {discovery::Session{"sway", "Sway", {"sway"}, discovery::SessionKind::Wayland, {}}};
        inputs.users = {discovery::UserEntry{"demo", "Demo", 1000}};
        LoginServices services = glimgate::testing::themed_services(worker);
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(900, 700);
        app = build_login_screen(*window, mailbox.sender(), std::move(inputs), std::move(services));
        ASSERT_TRUE(show_password_prompt());
    }

    void TearDown() override {
        app.reset();
        window.reset();
        std::filesystem::remove_all(home);
    }

    // Draws `widget` until `shows` holds for its picture (transitions take a few frames); the card
    // as it looks then is saved as `name`.
    Picture drawn_once(Gtk::Widget& widget, const std::function<bool(const Picture&)>& shows, const char* name) {
        Picture picture;
        run_until([&] {
            wait_for_frames(widget, 2);
            picture = render(widget);
            // A widget shown a moment ago may not have been given its size yet: nothing drawn is no answer.
            return picture.width > 0 && shows(picture);
        });
        render(*app->widgets().card, name);
        return picture;
    }

    Gtk::Button& power_off() { return *app->widgets().power.buttons.at(1).second; }
};

}  // namespace

TEST_F(CardScreen, AnArmedPowerButtonIsDrawnInThePalettesRed) {
    auto& button = power_off();
    // A widget is drawn with its own box by its parent: the row of buttons, power-off on the right.
    auto& row = *button.get_parent();
    const auto red = [](const Picture& p) { return p.pixels_near(p.width / 2, 0, p.width, p.height, palette_red, 24); };
    const auto red_on_the_left = [](const Picture& p) {
        return p.pixels_near(0, 0, p.width / 2, p.height, palette_red, 24);
    };
    const auto plain = drawn_once(
        row, [&](const Picture& p) { return red(p) == 0; }, "power-row.png");
    ASSERT_GT(plain.width, 0);
    EXPECT_EQ(red(plain), 0) << "an idle button is drawn red";

    button.activate();
    const auto armed = drawn_once(
        row, [&](const Picture& p) { return red(p) > 60; }, "power-row-armed.png");
    EXPECT_GT(red(armed), 60) << "the armed button's red border is not drawn";
    EXPECT_LT(red_on_the_left(armed) * 3, red(armed)) << "the other button looks armed";
    auto& status = *app->widgets().power.status;
    EXPECT_EQ(status.get_text(), "Press again to power off");
    const auto text = drawn_once(
        status, [](const Picture& p) { return p.width > 0; }, "power-row-armed.png");
    EXPECT_GT(text.marked_pixels(0, 0, text.width, text.height), 50) << "no text under the buttons";

    app->update(msg::Cancel{});
    const auto disarmed = drawn_once(
        row, [&](const Picture& p) { return red(p) == 0; }, "power-row-disarmed.png");
    EXPECT_EQ(red(disarmed), 0) << "Escape left the button armed";
}

TEST_F(CardScreen, CapsLockOnAMaskedPromptShowsTheWarningAtTheEntrysEnd) {
    if (std::system("command -v xdotool >/dev/null") != 0) GTEST_SKIP() << "xdotool is not installed";
    auto& entry = *app->widgets().entry.frame;
    if (app->caps_lock_warning_shown()) {  // left on by someone else: start from off
        ASSERT_TRUE(press_caps_lock());
        ASSERT_TRUE(run_until([&] { return !app->caps_lock_warning_shown(); }));
    }
    // The card fades in as it appears: the entry is compared with itself only once it has settled.
    Picture previous;
    const auto plain = drawn_once(
        entry,
        [&](const Picture& p) {
            const bool settled = p.width > 0 && p.pixels == previous.pixels;
            previous = p;
            return settled;
        },
        "entry.png");
    ASSERT_GT(plain.width, 0);
    // The warning sits at the entry's end, in a square as tall as the entry.
    const auto changed_at_end = [&](const Picture& p) {
        if (p.width != plain.width || p.height != plain.height) return -1;
        int changed = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = std::max(0, p.width - p.height); x < p.width; ++x) changed += p.at(x, y) != plain.at(x, y);
        return changed;
    };

    ASSERT_TRUE(press_caps_lock());
    const bool warned = run_until([&] { return app->caps_lock_warning_shown(); });
    const auto shown = drawn_once(
        entry, [&](const Picture& p) { return changed_at_end(p) > 20; }, "entry-caps-lock.png");
    ASSERT_TRUE(press_caps_lock());
    ASSERT_TRUE(warned) << "Caps Lock went on unnoticed";
    EXPECT_GT(changed_at_end(shown), 20) << "the warning icon is not drawn";
    EXPECT_GT(
        shown.pixels_near(std::max(0, shown.width - shown.height), 0, shown.width, shown.height, palette_yellow, 40),
        10)
        << "the warning is not in the palette's yellow";
    EXPECT_EQ(app->widgets().entry.caps_lock_icon->get_tooltip_text(), "Caps Lock is on");

    ASSERT_TRUE(run_until([&] { return !app->caps_lock_warning_shown(); }));
    const auto gone = drawn_once(
        entry, [&](const Picture& p) { return changed_at_end(p) == 0; }, "entry-caps-lock-off.png");
    EXPECT_EQ(changed_at_end(gone), 0) << "the warning stayed after Caps Lock went off";
}

TEST_F(CardScreen, CapsLockIsSaidInWordsUnderTheEntryWithoutMovingTheCard) {
    auto& card = *app->widgets().card;
    auto& entry = *app->widgets().entry.frame;
    app->update(msg::CapsLockChanged{false});
    const auto top_of = [&](Gtk::Widget& widget) {
        graphene_rect_t bounds;
        EXPECT_TRUE(gtk_widget_compute_bounds(widget.gobj(), GTK_WIDGET(window->gobj()), &bounds));
        return bounds.origin.y;
    };
    const auto words = [&]() -> Gtk::Label* {
        for (auto* band = entry.get_next_sibling(); band != nullptr; band = band->get_next_sibling()) {
            auto* label = dynamic_cast<Gtk::Label*>(band->get_first_child());
            if (label && label->get_text() == "Caps Lock is on") return label;
        }
        return nullptr;
    };
    ASSERT_NE(words(), nullptr) << "no words for the warning on the card";
    auto& band = dynamic_cast<Gtk::Revealer&>(*words()->get_parent());
    // Once its entrance, which lifts and scales it, is over.
    float last_top = -1;
    ASSERT_TRUE(run_until([&] {
        wait_for_frames(card, 3);
        const float now = top_of(card);
        const bool still = now == last_top && now == std::round(now) && band.get_height() == 0;
        last_top = now;
        return still;
    }));
    const float card_top = top_of(card);
    const float entry_top = top_of(entry);

    app->update(msg::CapsLockChanged{true});
    ASSERT_TRUE(app->caps_lock_warning_shown());
    ASSERT_TRUE(run_until([&] { return band.get_child_revealed() && band.get_height() > 0; }));
    const auto shown = drawn_once(
        *words(), [](const Picture& p) { return p.pixels_near(0, 0, p.width, p.height, palette_yellow, 40) > 20; },
        "card-caps-lock-words.png");
    EXPECT_GT(shown.pixels_near(0, 0, shown.width, shown.height, palette_yellow, 40), 20)
        << "the words are not drawn in the palette's yellow";
    EXPECT_EQ(top_of(card), card_top) << "the card moved";
    EXPECT_EQ(top_of(entry), entry_top) << "the entry moved";

    app->update(msg::CapsLockChanged{false});
    EXPECT_TRUE(run_until([&] { return !band.get_child_revealed() && band.get_height() == 0; }))
        << "the words stayed after Caps Lock went off";
    EXPECT_EQ(top_of(card), card_top);
}
