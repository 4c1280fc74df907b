#pragma once

#include <gtkmm/window.h>

#include <string>

namespace glimgate {

// How long the card breathes: for good, or once where every animated frame is drawn on the CPU.
enum class Motion { BreatheAlways, BreatheOnce };

// Hooks the window into the theme library: display-wide theme, the login
// stylesheet, the user's own stylesheet, then per-output colours for the window.
void apply_login_theme(Gtk::Window& window, const std::string& font_family, Motion motion);

// Per-output colours and the login stylesheet for another monitor's backdrop, once
// apply_login_theme has installed the display-wide part.
void apply_backdrop_theme(Gtk::Window& window, const std::string& font_family, Motion motion);

// Colours every themed window with the theme library's high-contrast palette, or again with its
// output's.
void use_high_contrast(bool on);

}  // namespace glimgate
