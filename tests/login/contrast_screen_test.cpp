// Contrast on the login screen as drawn with the login stylesheet and the built-in palette, read
// from its pixels: the clock and the date line against what is right behind them on light, mid and
// dark wallpapers, the fields' borders against the card, and the focus rings. Prints what it
// measures; with GLIMGATE_TEST_SHOTS naming a directory, the screens measured are saved there.
#include "shell/login_screen.hpp"
#include "themed_services.hpp"

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <contrast.hpp>
#include <glib.h>
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/settings.h>
#include <gtkmm/window.h>
#include <run_until.hpp>
#include <widget_picture.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

using namespace glimgate;
using namespace glimgate::login;
using namespace glimgate::testing;
using config::PowerAction;

namespace {

using Paint = std::function<void(const Cairo::RefPtr<Cairo::Context>&, int width, int height)>;

struct Wallpaper {
    const char* name;
    Paint paint;
};

Paint plain(double grey) {
    return [grey](const Cairo::RefPtr<Cairo::Context>& cr, int, int) {
        cr->set_source_rgb(grey, grey, grey);
        cr->paint();
    };
}

// A light sky over a darker ground, the clock in the sky.
void light_sky(const Cairo::RefPtr<Cairo::Context>& cr, int, int height) {
    auto sky = Cairo::LinearGradient::create(0, 0, 0, height);
    sky->add_color_stop_rgb(0.0, 1.0, 1.0, 1.0);
    sky->add_color_stop_rgb(0.5, 0.93, 0.95, 0.98);
    sky->add_color_stop_rgb(1.0, 0.55, 0.6, 0.5);
    cr->set_source(sky);
    cr->paint();
}

// A dark picture with a bright band where the clock is: the brightness right behind the text counts,
// not the picture's average.
void dark_with_bright_band(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height) {
    plain(0.1)(cr, width, height);
    cr->set_source_rgb(0.96, 0.94, 0.9);
    cr->rectangle(0, height * 0.1, width, height * 0.3);
    cr->fill();
}

const Wallpaper wallpapers[] = {
    {"light", light_sky},
    {"white", plain(1.0)},
    {"mid", plain(0.5)},
    {"dark", plain(0.12)},
    {"dark-bright-band", dark_with_bright_band},
};

constexpr int screen_width = 1280;
constexpr int screen_height = 800;

class ContrastScreen : public ::testing::Test, protected glimgate::testing::DrawnScreen {
protected:
    void SetUp() override {
        home = drawing_home("contrast");
        ASSERT_FALSE(home.empty());
        // The screen as it rests: entrances and transitions end at once.
        Gtk::Settings::get_default()->property_gtk_enable_animations() = false;
    }

    void TearDown() override {
        app.reset();
        window.reset();
        std::filesystem::remove_all(home);
    }

    std::string wallpaper_file(const Wallpaper& wallpaper) {
        auto surface = Cairo::ImageSurface::create(Cairo::Surface::Format::RGB24, screen_width, screen_height);
        wallpaper.paint(Cairo::Context::create(surface), screen_width, screen_height);
        const auto path = (home / (std::string(wallpaper.name) + ".png")).string();
        surface->write_to_png(path);
        return path;
    }

    // The screen with two accounts, a session and two power buttons, on `background`.
    void start(const config::Background& background) {
        app.reset();
        window.reset();
        LoginInputs inputs;
        inputs.config.background = background;
        inputs.config.power.actions = {PowerAction::Suspend, PowerAction::PowerOff};
        inputs.wallpaper = PendingWallpaper::start(background, {screen_width, screen_height});
        inputs.sessions = {discovery::Session{"sway", "Sway", {"sway"}, discovery::SessionKind::Wayland, {}}};
        inputs.users = {discovery::UserEntry{"demo", "Demo", 1000}, discovery::UserEntry{"other", "Other", 1001}};
        inputs.account_pictures.directory = home / "no-pictures";
        LoginServices services = themed_services(worker);
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(screen_width, screen_height);
        window->set_resizable(false);
        app = build_login_screen(*window, mailbox.sender(), std::move(inputs), std::move(services));
        window->present();
        ASSERT_TRUE(run_until([&] {
            return window->get_width() == screen_width && app->widgets().card->get_mapped()
                   && app->widgets().power.row->get_visible();
        }));
        app->update(msg::AutoStart{});
        app->update(msg::Outcome{AuthPrompt{AuthPrompt::Kind::Secret, "Password:"}});
    }

    // The window once two pictures in a row are alike.
    Picture settled(const char* name = nullptr) {
        Picture last;
        Picture now;
        run_until([&] {
            wait_for_frames(*window, 2);
            now = render(*window);
            const bool still = now.width > 0 && now.pixels == last.pixels;
            last = now;
            return still;
        });
        if (name) render(*window, name);
        return now;
    }

    Area area_of(Gtk::Widget& widget) {
        graphene_rect_t bounds;
        if (!gtk_widget_compute_bounds(widget.gobj(), GTK_WIDGET(window->gobj()), &bounds)) return {};
        const int scale = window->get_scale_factor();
        const auto device = [scale](float value) { return static_cast<int>(std::lround(value * scale)); };
        return {device(bounds.origin.x), device(bounds.origin.y), device(bounds.size.width),
                device(bounds.size.height)};
    }

    Gtk::Widget& with_class(const char* css_class) {
        std::vector<Gtk::Widget*> pending{window.get()};
        while (!pending.empty()) {
            auto* widget = pending.back();
            pending.pop_back();
            if (widget->has_css_class(css_class)) return *widget;
            for (auto* child = widget->get_first_child(); child != nullptr; child = child->get_next_sibling())
                pending.push_back(child);
        }
        throw std::runtime_error(std::string("nothing has the class ") + css_class);
    }

    // `css` on the whole display while `look` runs.
    template <class Look>
    auto with_css(const char* css, const Look& look) {
        auto provider = Gtk::CssProvider::create();
        provider->load_from_data(css);
        const auto display = Gdk::Display::get_default();
        Gtk::StyleContext::add_provider_for_display(display, provider, GTK_STYLE_PROVIDER_PRIORITY_USER + 100);
        auto seen = look();
        Gtk::StyleContext::remove_provider_for_display(display, provider);
        return seen;
    }
};

// Scans of a widget's left and top edges from `outside` pixels out to as far in.
std::pair<Scan, Scan> edges(Area area, int outside) {
    return {Scan{area.x - outside, area.y + area.height / 2, 1, 0, 2 * outside},
            Scan{area.x + area.width / 2, area.y - outside, 0, 1, 2 * outside}};
}

}  // namespace

TEST_F(ContrastScreen, TheClockAndDateStandOutFromAnyWallpaper) {
    std::printf("%-18s %8s %8s\n", "wallpaper", "clock", "date");
    for (const auto& wallpaper : wallpapers) {
        SCOPED_TRACE(wallpaper.name);
        start({config::BackgroundMode::Image, wallpaper_file(wallpaper), false, false});
        const auto with_text = settled((std::string("contrast-") + wallpaper.name + ".png").c_str());
        const auto without_text =
            with_css(".login-clock, .login-date { color: transparent; }", [&] { return settled(); });
        const auto clock = text_contrast(with_text, without_text, area_of(with_class("login-clock")));
        const auto date = text_contrast(with_text, without_text, area_of(with_class("login-date")));
        ASSERT_TRUE(clock && date) << "no clock or date drawn";
        std::printf("%-18s %7.2f:1 %6.2f:1\n", wallpaper.name, *clock, *date);
        EXPECT_GE(*clock, 3.0) << "the clock";
        EXPECT_GE(*date, 4.5) << "the date line";
    }
}

// Nothing is drawn behind the clock of the default screen: it looks as it always has.
TEST_F(ContrastScreen, TheDefaultScreenHasNothingBehindTheClock) {
    start({});
    const auto shown = settled("contrast-default.png");
    const auto bare = with_css(".login-scrim { background: none; }", [&] { return settled(); });
    // Above the card: the entry's caret blinks.
    const Area above = area_of(*app->widgets().card);
    for (int y = 0; y < above.y; ++y)
        for (int x = 0; x < shown.width; ++x) ASSERT_EQ(shown.at(x, y), bare.at(x, y)) << x << "," << y;
}

TEST_F(ContrastScreen, FieldBordersStandOutFromTheCard) {
    start({});
    // Away from the fields.
    app->widgets().power.buttons.at(1).second->grab_focus();
    const auto picture = settled("contrast-borders.png");
    for (const char* field : {"login-entry", "session-row", "user-row"}) {
        const auto [left, top] = edges(area_of(with_class(field)), 1);
        const double contrast = std::min(border_contrast(picture, left, 2), border_contrast(picture, top, 2));
        std::printf("%-12s border %5.2f:1\n", field, contrast);
        EXPECT_GE(contrast, 3.0) << field;
    }
}

TEST_F(ContrastScreen, FocusRingsAreTwoPixelsWideAndStandOut) {
    start({});
    window->set_focus_visible(true);
    struct Focusable {
        const char* name;
        Gtk::Widget& ringed;  // what draws the ring
        Gtk::Widget& focused;
    };
    auto& user_row = with_class("user-row");
    auto& power_off = *app->widgets().power.buttons.at(1).second;
    const Focusable focusables[] = {
        {"entry", *app->widgets().entry.frame, app->widgets().entry.shown()},
        {"session", with_class("session-row"), *app->widgets().session_drop_down},
        {"user", user_row, *user_row.get_last_child()},
        {"power-button", power_off, power_off},
    };
    // Each is seen once focused and once while the next one has the focus.
    for (std::size_t i = 0; i < std::size(focusables); ++i) {
        const auto& focusable = focusables[i];
        SCOPED_TRACE(focusable.name);
        ASSERT_TRUE(focusable.focused.grab_focus());
        const auto focused = settled((std::string("contrast-focus-") + focusable.name + ".png").c_str());
        ASSERT_TRUE(focusables[(i + 1) % std::size(focusables)].focused.grab_focus());
        const auto unfocused = settled();
        const auto [left, top] = edges(area_of(focusable.ringed), 6);
        const Ring across_left = focus_ring(focused, unfocused, left);
        const Ring across_top = focus_ring(focused, unfocused, top);
        const int width = std::min(across_left.width, across_top.width);
        const double against = std::min(across_left.against_outside, across_top.against_outside);
        std::printf("%-12s ring %d px, %5.2f:1 against what is around it\n", focusable.name, width, against);
        EXPECT_GE(width, 2);
        EXPECT_GE(against, 3.0);
    }
}
