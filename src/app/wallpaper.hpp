#pragma once
// The wallpaper behind the login card, drawn to cover its area, optionally drifting.

#include "config/config.hpp"

#include <gtkmm/drawingarea.h>
#include <gtkmm/window.h>

namespace glimgate {

// Loads the configured image and installs the drawing (and, with Ken Burns, the
// per-frame motion). Never fails: a bad file only logs "failed to load wallpaper".
void setup_wallpaper(const config::Background& background, Gtk::DrawingArea& area, Gtk::Window& window);

}  // namespace glimgate
