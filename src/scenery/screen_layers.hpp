#pragma once
// What every greeter window shows: the wallpaper and the veil over it, and in the middle the
// clock, its date line and the accent rule, with the window's own content under them. The login
// window and the other monitors' backdrops are built by this one function.

#include "config/config.hpp"
#include "scenery/clock_display.hpp"
#include "scenery/wallpaper.hpp"

#include <gtkmm/widget.h>
#include <gtkmm/window.h>

namespace glimgate {

struct WindowScenery {
    const char* name;  // what a screen reader calls the whole screen
    config::Background background;
    PendingWallpaper wallpaper;      // empty: the plain colour shows
    ClockDisplay* clock = nullptr;   // none: no time, date line or rule
    Gtk::Widget* content = nullptr;  // under the rule, placed as LoginColumn does; may be null
};

// Makes the window's child. Returns what holds the clock and the content, or null when there is
// neither.
Gtk::Widget* build_window_content(Gtk::Window& window, WindowScenery scenery);

}  // namespace glimgate
