/*
 * Hands out the thread's theming state as gtkmm objects and plain copies, and adds helpers that
 * reload an output's windows and collect CSS parse errors. The functions that touch the state hold
 * a lease meanwhile, so calling one from a generator that runs under a lease stops the program.
 */
#include "gtk_state.hpp"
#include "gtk_window.hpp"
#include "theme/detail/inspect.hpp"

namespace theme::detail {
namespace {

Glib::RefPtr<Gtk::CssProvider> shared(const ObjectRef<GtkCssProvider>& provider) {
    if (!provider) return {};
    // The true asks for an extra reference, so the caller's RefPtr and the library's ObjectRef
    // each release their own.
    return Glib::wrap(provider.get(), true);
}

}  // namespace

Glib::RefPtr<Gtk::CssProvider> display_provider(ProviderSlot slot) {
    StateLease state;
    return shared(state->display.provider(slot));
}

Glib::RefPtr<Gio::FileMonitor> file_monitor(MonitorSlot slot) {
    StateLease state;
    GFileMonitor* monitor = nullptr;
    switch (slot) {
        case MonitorSlot::theme_reload: monitor = state->display.theme_reload_monitor.get(); break;
        case MonitorSlot::application_reload: monitor = state->display.app_reload_monitor.get(); break;
        case MonitorSlot::output_themes: monitor = state->windows.output_themes_monitor.get(); break;
    }
    if (monitor == nullptr) return {};
    return Glib::wrap(monitor, true);
}

std::optional<WindowTheme> window_theme(const Gtk::Window& window) {
    StateLease state;
    // The registry's keys are non-const pointers; the cast serves the lookup only and the window
    // is not changed.
    const auto found = state->windows.registry.find(const_cast<GtkWindow*>(window.gobj()));
    if (found == state->windows.registry.end()) return std::nullopt;
    return WindowTheme{found->second.output_name, shared(found->second.base), shared(found->second.extra)};
}

std::size_t themed_window_count() {
    StateLease state;
    return state->windows.registry.size();
}

void reload_output_theme(std::string_view stem) {
    StateLease state;
    reload_output_theme(*state, stem);
}

std::vector<std::string> css_parsing_errors(const std::string& css) {
    std::vector<std::string> errors;
    auto provider = Gtk::CssProvider::create();
    // Connected before the load, because the errors are emitted while load_from_data runs.
    provider->signal_parsing_error().connect(
        [&](const Glib::RefPtr<const Gtk::CssSection>& section, const Glib::Error& error) {
            errors.push_back(section->to_string() + ": " + error.what());
        });
    provider->load_from_data(css);
    return errors;
}

}  // namespace theme::detail
