#pragma once
// Read-only views of the theme library's per-thread state, for tests and
// benchmarks. Not part of the library's interface for applications.

#include <giomm/filemonitor.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/window.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace theme::detail {

enum class ProviderSlot { theme, application, user };
enum class MonitorSlot { theme_reload, application_reload, output_themes };

// Null while the slot is empty.
Glib::RefPtr<Gtk::CssProvider> display_provider(ProviderSlot slot);
Glib::RefPtr<Gio::FileMonitor> file_monitor(MonitorSlot slot);

struct WindowTheme {
    std::string output_name;
    Glib::RefPtr<Gtk::CssProvider> base;
    Glib::RefPtr<Gtk::CssProvider> extra;  // null until an extra stylesheet was needed
};

std::optional<WindowTheme> window_theme(const Gtk::Window& window);
std::size_t themed_window_count();

// Every error GTK's CSS parser reports for `css`, as "section: message" lines.
std::vector<std::string> css_parsing_errors(const std::string& css);

// What a change of "<stem>.css" in the output themes directory runs.
void reload_output_theme(std::string_view stem);

}  // namespace theme::detail
