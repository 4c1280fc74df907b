#pragma once
// What every greeter window shows under its content: the wallpaper and the veil; and the
// clock with its date line, which the login window and the other monitors' backdrops share.

#include "config/config.hpp"
#include "scenery/wallpaper.hpp"

#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/window.h>

namespace glimgate {

// Makes an overlay the window's child, with the wallpaper (drawn once `wallpaper` is decoded)
// and the veil over it; the caller adds its content as a further overlay layer.
Gtk::Overlay& build_background_layers(Gtk::Window& window, const config::Background& background,
                                      PendingWallpaper wallpaper);

struct ClockLabels {
    Gtk::Label* clock;
    Gtk::Label* date;  // hidden for good when the date pattern is empty
};

// The two labels with the date already set; the clock's text comes with the first update.
ClockLabels make_clock_labels(const config::Clock& clock);

// Sets both labels to the current local time.
void show_time(const ClockLabels& labels, const config::Clock& clock);

}  // namespace glimgate
