#pragma once
// The keyboard layouts a display was given, by their descriptions ("English (US)"): from the Wayland
// compositor's keymap, or from the X server's keyboard. Apart from the GTK C++ headers, since X11's
// headers define names they use.

#include <gdk/gdk.h>

#include <string>
#include <vector>

namespace glimgate::login {

// In group order; empty where the display names none (no keyboard yet, another backend).
std::vector<std::string> display_layouts(GdkDisplay* display);

// What the layouts were read from, to tell when they may have changed: the Wayland keymap in use,
// or null.
const void* display_keymap(GdkDisplay* display);

}  // namespace glimgate::login
