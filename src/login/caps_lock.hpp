#pragma once
// Follows Caps Lock on the display's keyboard, and shows the warning on the answer field.
// GTK main thread only.

#include <gdkmm/device.h>
#include <gdkmm/display.h>
#include <gtkmm/image.h>
#include <gtkmm/widget.h>

#include <functional>

namespace glimgate::login {

inline constexpr const char* caps_lock_css_class = "caps-lock-on";
inline constexpr const char* caps_lock_warning_text = "Caps Lock is on";

class CapsLockWatch {
public:
    // on_change runs with the new state at each change, not for the state at creation.
    CapsLockWatch(const Glib::RefPtr<Gdk::Display>& display, std::function<void(bool)> on_change);
    ~CapsLockWatch();
    CapsLockWatch(const CapsLockWatch&) = delete;
    CapsLockWatch& operator=(const CapsLockWatch&) = delete;

    // False when the display has no keyboard.
    bool is_on() const;

private:
    Glib::RefPtr<Gdk::Device> keyboard_;
    sigc::connection changed_;
};

// The field's Caps Lock icon with a tooltip, and the CSS class caps_lock_css_class on the field;
// both go again when `shown` is false.
void show_caps_lock_warning(Gtk::Widget& field, Gtk::Image& icon, bool shown);

}  // namespace glimgate::login
