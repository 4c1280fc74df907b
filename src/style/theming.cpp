/*
 * Builds the login screen's stylesheet and hands it to the theme library. apply_login_theme comes
 * first: it sets up the display-wide theme, the application's and the user's CSS, and then its
 * window. apply_backdrop_theme repeats only the window step for another window, and
 * use_high_contrast switches the palette apart from both.
 */
#include "style/theming.hpp"

#include "config/load.hpp"
#include "style/login_css.hpp"
#include <theme/gtk.hpp>

#include <memory>
#include <optional>

namespace glimgate {

namespace {

std::string window_css(const std::string& font_family, Motion motion) {
    std::string css = login_css(font_family);
    // Appended last, so that its rules win over equally specific ones in login_css.
    if (motion == Motion::BreatheOnce) css += card_breathes_once_css;
    return css;
}

void attach_with_css(Gtk::Window& window, std::string css) {
    // The palette argument goes unused: the generator returns the same text for any output, with
    // its palette references still in it.
    theme::attach_window(window, std::make_shared<const theme::WindowCssGenerator>(
                                     [css = std::move(css)](const theme::Palette&) { return css; }));
}

}  // namespace

void apply_login_theme(Gtk::Window& window, const std::string& font_family, Motion motion) {
    const std::string css = window_css(font_family, motion);
    theme::install_theme();
    theme::set_app_css([css]() -> std::optional<std::string> { return css; });
    theme::load_user_css(config::user_config_dir() / "glimgate" / "style.css");
    attach_with_css(window, css);
}

void apply_backdrop_theme(Gtk::Window& window, const std::string& font_family, Motion motion) {
    attach_with_css(window, window_css(font_family, motion));
}

void use_high_contrast(bool on) {
    theme::force_palette(on ? std::optional(theme::high_contrast_palette()) : std::nullopt);
}

}  // namespace glimgate
