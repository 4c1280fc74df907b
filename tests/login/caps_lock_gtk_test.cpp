// Caps Lock as the X server reports it (pressed with xdotool), and the warning as drawn.
#include "login/caps_lock.hpp"

#include <gdkmm/display.h>
#include <gdkmm/texture.h>
#include <glibmm/main.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/box.h>
#include <gtkmm/image.h>
#include <gtkmm/passwordentry.h>
#include <gtkmm/snapshot.h>
#include <gtkmm/widgetpaintable.h>
#include <gtkmm/window.h>
#include <run_until.hpp>
#include <widget_picture.hpp>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace glimgate;
using namespace glimgate::login;
using glimgate::testing::Picture;
using glimgate::testing::render;
using glimgate::testing::run_until;
using glimgate::testing::wait_for_frames;

namespace {

// True means that xdotool ran and exited with 0, not that the display has reported the new state
// yet, so callers go on to wait with run_until.
bool press_caps_lock() { return std::system("xdotool key Caps_Lock") == 0; }

bool have_xdotool() { return std::system("command -v xdotool >/dev/null") == 0; }

}  // namespace

TEST(CapsLockGtk, TheWatchSeesCapsLockGoOnAndOff) {
    if (!have_xdotool()) GTEST_SKIP() << "xdotool is not installed";
    std::optional<bool> last_change;
    int changes = 0;
    // The callback holds references to last_change and changes, which are declared before the
    // watch and so outlive it.
    CapsLockWatch watch(Gdk::Display::get_default(), [&](bool on) {
        last_change = on;
        ++changes;
    });
    if (watch.is_on()) {  // left on by someone else: start from off
        ASSERT_TRUE(press_caps_lock());
        ASSERT_TRUE(run_until([&] { return !watch.is_on(); }));
    }
    // Switching a lit Caps Lock off may already have run the callback, so the count starts over
    // here and the final 2 stands for the two presses below.
    changes = 0;

    ASSERT_TRUE(press_caps_lock());
    // An empty optional equals neither true nor false, so this wait cannot pass before the
    // callback has run.
    ASSERT_TRUE(run_until([&] { return last_change == true; })) << "the change to on never arrived";
    EXPECT_TRUE(watch.is_on());
    ASSERT_TRUE(press_caps_lock());
    ASSERT_TRUE(run_until([&] { return last_change == false; })) << "the change to off never arrived";
    EXPECT_FALSE(watch.is_on());
    EXPECT_EQ(changes, 2);
}

TEST(CapsLockGtk, TheWarningIsDrawnOnlyWhileShown) {
    Gtk::Window window;
    window.set_default_size(320, 60);
    Gtk::Box field;
    Gtk::PasswordEntry entry;
    entry.set_hexpand(true);
    entry.set_text("secret");
    Gtk::Image icon;
    icon.set_visible(false);
    field.append(entry);
    field.append(icon);
    window.set_child(field);
    window.present();
    // A picture needs a mapped widget with a real size, which the window gets some turns of the
    // main loop after present().
    ASSERT_TRUE(run_until([&] { return field.get_mapped() && field.get_width() > 100; }));
    ASSERT_TRUE(wait_for_frames(field, 2));

    // For a picture 300 wide and 40 high this counts from x 260 to 296 and y 4 to 36, leaving out
    // the outer 4 pixels.
    const auto icon_area = [&](const Picture& p) {
        const int size = p.height;  // the icon sits at the end, within a square as tall as the field
        return p.marked_pixels(p.width - size, 4, p.width - 4, p.height - 4);
    };
    const auto plain = render(field);
    ASSERT_GT(plain.width, 0);
    // This zero is the baseline: without it the count above 20 further down could come from
    // something other than the icon.
    EXPECT_EQ(icon_area(plain), 0) << "something is drawn where the warning goes";

    show_caps_lock_warning(field, icon, true);
    EXPECT_EQ(icon.get_icon_name(), "caps-lock-symbolic");
    EXPECT_EQ(icon.get_tooltip_text(), caps_lock_warning_text);
    EXPECT_TRUE(field.has_css_class(caps_lock_css_class));
    // A change of visibility or style reaches the picture only once the widget has been laid out
    // and drawn again.
    ASSERT_TRUE(wait_for_frames(field, 2));
    EXPECT_GT(icon_area(render(field, "caps-lock-warning.png")), 20) << "the warning icon is not drawn";

    show_caps_lock_warning(field, icon, false);
    EXPECT_FALSE(icon.get_visible());
    EXPECT_FALSE(field.has_css_class(caps_lock_css_class));
    ASSERT_TRUE(wait_for_frames(field, 2));
    EXPECT_EQ(icon_area(render(field)), 0);
    window.destroy();
}
