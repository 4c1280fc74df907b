#include "app/theming.hpp"

#include "app/login_css.hpp"
#include "config/load.hpp"

#include <theme/gtk.hpp>

#include <memory>

namespace glimgate {

void apply_login_theme(Gtk::Window& window, const std::string& font_family) {
    theme::install_theme();
    theme::set_app_css([family = font_family]() -> std::optional<std::string> { return login_css(family); });
    theme::load_user_css(config::user_config_dir() / "glimgate" / "style.css");
    theme::attach_window(window, std::make_shared<const std::function<std::string(const theme::Palette&)>>(
                                     [family = font_family](const theme::Palette&) { return login_css(family); }));
}

}  // namespace glimgate
