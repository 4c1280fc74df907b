#include "app/theming.hpp"

#include "app/login_css.hpp"
#include "app/shell.hpp"
#include "config/load.hpp"
#include <theme/gtk.hpp>

#include <memory>

namespace glimgate {

void apply_login_theme(Gtk::Window& window, const std::string& font_family) {
    std::string css = login_css(font_family);
    if (!has_gpu_render_node()) css += card_breathes_once_css;
    theme::install_theme();
    theme::set_app_css([css]() -> std::optional<std::string> { return css; });
    theme::load_user_css(config::user_config_dir() / "glimgate" / "style.css");
    theme::attach_window(window, std::make_shared<const std::function<std::string(const theme::Palette&)>>(
                                     [css](const theme::Palette&) { return css; }));
}

}  // namespace glimgate
