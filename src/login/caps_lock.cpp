/*
 * Finds the keyboard of the display's default seat, passes on its Caps Lock changes, and sets or
 * clears the warning on a field and its icon. A watch that found no display or keyboard stays
 * inert: it reports nothing.
 */
#include "login/caps_lock.hpp"

#include <gdkmm/seat.h>
#include <gtk/gtk.h>

namespace glimgate::login {

namespace {

// GTK's own icon, the one its password entry uses: present whatever the icon theme.
constexpr const char* caps_lock_icon = "caps-lock-symbolic";

}  // namespace

CapsLockWatch::CapsLockWatch(const Glib::RefPtr<Gdk::Display>& display, std::function<void(bool)> on_change) {
    if (!display) return;
    if (const auto seat = display->get_default_seat()) keyboard_ = seat->get_keyboard();
    if (!keyboard_) return;
    // The handler captures this, and GDK shares ownership of the keyboard, which can outlive the
    // watch. The destructor therefore has to disconnect it.
    changed_ = keyboard_->property_caps_lock_state().signal_changed().connect(
        [this, on_change = std::move(on_change)] { on_change(is_on()); });
}

CapsLockWatch::~CapsLockWatch() { changed_.disconnect(); }

bool CapsLockWatch::is_on() const { return keyboard_ && keyboard_->get_caps_lock_state(); }

void show_caps_lock_warning(Gtk::Widget& field, Gtk::Image& icon, bool shown) {
    if (shown) {
        icon.set_from_icon_name(caps_lock_icon);
        icon.set_tooltip_text(caps_lock_warning_text);
        field.add_css_class(caps_lock_css_class);
    } else {
        field.remove_css_class(caps_lock_css_class);
    }
    icon.set_visible(shown);
}

}  // namespace glimgate::login
