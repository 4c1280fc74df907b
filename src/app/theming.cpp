/*
 * Builds one stylesheet text from the font family and attaches it to a window through a generator
 * that returns that text whatever the palette. The login path first installs the theme, sets the
 * application CSS and loads the user's style.css; the backdrop path just attaches.
 */
#include "app/theming.hpp"

#include "app/login_css.hpp"
#include "app/shell.hpp"
#include "config/load.hpp"
#include <theme/gtk.hpp>

#include <memory>

namespace glimgate {

namespace {

std::string window_css(const std::string& font_family) {
    std::string css = login_css(font_family);
    // Appended last, so at equal specificity these rules win over earlier ones.
    if (!has_gpu_render_node()) css += card_breathes_once_css;
    return css;
}

void attach_with_css(Gtk::Window& window, std::string css) {
    theme::attach_window(window, std::make_shared<const theme::WindowCssGenerator>(
                                     [css = std::move(css)](const theme::Palette&) { return css; }));
}

}  // namespace

void apply_login_theme(Gtk::Window& window, const std::string& font_family) {
    const std::string css = window_css(font_family);
    theme::install_theme();
    theme::set_app_css([css]() -> std::optional<std::string> { return css; });
    theme::load_user_css(config::user_config_dir() / "glimgate" / "style.css");
    attach_with_css(window, css);
}

void apply_backdrop_theme(Gtk::Window& window, const std::string& font_family) {
    attach_with_css(window, window_css(font_family));
}

}  // namespace glimgate
