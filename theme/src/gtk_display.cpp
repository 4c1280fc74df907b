/*
 * Keeps three display-wide stylesheets, theme, application and user, each in a provider slot of
 * the thread's state. The public functions take the lease, then load text into a slot; the first
 * load creates the provider and adds it to the display, later ones replace its text in place.
 * Directory monitors rerun the theme and application loads when the theme file changes, while the
 * user stylesheet changes only through load_user_css.
 */
#include "gtk_css.hpp"
#include "gtk_monitor.hpp"
#include "gtk_state.hpp"
#include "theme/gtk.hpp"
#include "theme/paths.hpp"
#include "theme/stylesheet.hpp"
#include <textutil/text.hpp>

namespace theme {
namespace {

using detail::ProviderSlot;
using detail::ThreadState;

void set_display_css(ThreadState& state, ProviderSlot slot, std::string_view css) {
    GdkDisplay* display = detail::default_display();
    auto& provider = state.display.provider(slot);
    if (provider) {
        detail::load_css(provider.get(), css);
        return;
    }
    provider = detail::new_provider(css);
    detail::add_to_display(display, provider.get(), detail::display_priority);
}

void apply_global_theme(ThreadState& state) {
    // A theme file that can be read replaces the generated stylesheet altogether; the two are not
    // merged.
    const auto theme_text = textutil::read_utf8_file(theme_file());
    set_display_css(state, ProviderSlot::theme, theme_text ? *theme_text : base_stylesheet(wal_palette()));
}

void refresh_app_css(ThreadState& state) {
    if (!state.display.app_generator) return;
    // A generator that returns nothing leaves the CSS of its previous run loaded.
    if (const auto css = state.display.app_generator()) set_display_css(state, ProviderSlot::application, *css);
}

// Runs the reload each time the theme file is created, changed, deleted or
// renamed to or from, whatever else happens in its directory.
detail::ObjectRef<GFileMonitor> watch_theme_file(void (*reload)(ThreadState&)) {
    const auto watched = theme_file();
    if (!watched.has_parent_path()) return nullptr;
    return detail::watch_directory(watched.parent_path(), [reload](GFile* file, GFile* other) {
        const auto current = theme_file();
        if (detail::local_path(file) == current || detail::local_path(other) == current) {
            detail::StateLease state;
            reload(*state);
        }
    });
}

}  // namespace

void install_theme() {
    detail::StateLease state;
    apply_global_theme(*state);
    if (!state->display.theme_reload_monitor)
        state->display.theme_reload_monitor = watch_theme_file(apply_global_theme);
}

void set_app_css(AppCssGenerator generator) {
    detail::StateLease state;
    // Stored before the refresh, which reads it from the state. The monitor does the same, so one
    // monitor serves later generators too.
    state->display.app_generator = std::move(generator);
    refresh_app_css(*state);
    if (!state->display.app_reload_monitor) state->display.app_reload_monitor = watch_theme_file(refresh_app_css);
}

void load_user_css(const std::filesystem::path& path) {
    detail::StateLease state;
    GdkDisplay* display = detail::default_display();
    const auto css = textutil::read_utf8_file(path);
    auto& provider = state->display.provider(ProviderSlot::user);
    if (provider) {
        // An unreadable file empties the provider, so rules from an earlier load do not linger.
        detail::load_css(provider.get(), css ? *css : std::string_view{});
    } else if (css) {
        provider = detail::new_provider(*css);
        detail::add_to_display(display, provider.get(), detail::user_priority);
    }
}

}  // namespace theme
