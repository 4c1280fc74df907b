#pragma once
// Installs palette-driven stylesheets into GTK and keeps them current while
// the desktop's theme tooling rewrites its files. Every function must be called
// on the GTK main thread after GTK is initialised; state is kept per thread.

#include "theme/palette.hpp"

#include <gtkmm/window.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace theme {

using AppCssGenerator = std::function<std::optional<std::string>()>;
using WindowCssGenerator = std::function<std::string(const Palette&)>;

// Styles the display from the theme file, or else from the wallpaper palette,
// and reloads it whenever the theme file changes.
void install_theme();

// Installs the generator's stylesheet on the display above the theme and
// regenerates it whenever the theme file changes. The generator must not call
// back into this library.
void set_app_css(AppCssGenerator generator);

// Loads a stylesheet file above everything else; a missing or unreadable file
// empties what an earlier call loaded.
void load_user_css(const std::filesystem::path& path);

// Styles every widget of the window from the palette of the output it stands
// on, with the extra generator's stylesheet on top, and follows the window to
// other outputs and the output's theme files. The extra generator must not call
// back into this library.
void attach_window(Gtk::Window& window, const std::shared_ptr<const WindowCssGenerator>& extra = nullptr);

// Colours every attached window, and those attached later, with this palette instead of its
// output's until called with nullopt, which gives each window its output's palette again.
void force_palette(std::optional<Palette> palette);

}  // namespace theme
