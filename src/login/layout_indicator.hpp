#pragma once
// The active keyboard layout's short name on the answer field, where more than one layout is
// configured. GTK 4.8 has no call for the layouts: they come from the Wayland keymap or from the X
// server's rules names (display_layouts.hpp), and the active one from each key event. GTK main
// thread only.

#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <string>
#include <vector>

namespace glimgate::login {

inline constexpr const char* layout_css_class = "keyboard-layout";

// Hidden while the display names fewer than two layouts; follows the keys typed into `window`.
Gtk::Label* make_layout_indicator(Gtk::Window& window);

// Names layouts[active] (a description, "German") on `label` by its short name ("DE"); hides the
// label with fewer than two layouts.
void show_layout(Gtk::Label& label, const std::vector<std::string>& layouts, unsigned active);

}  // namespace glimgate::login
