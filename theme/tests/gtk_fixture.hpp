#pragma once
// Shared set-up of the GTK tests: one private theme directory for the whole
// process (the library's watchers live as long as the thread), main-loop
// helpers and CSS comparisons.

#include "run_until.hpp"

#include <gtk/gtk.h>
#include <gtkmm/cssprovider.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

namespace theme_test {

// Set once in main(), before the library is first used.
struct GtkTestPaths {
    std::filesystem::path runtime_dir;  // $XDG_RUNTIME_DIR, created by the library
    std::filesystem::path cache_dir;    // $XDG_CACHE_HOME
    std::filesystem::path theme_dir() const { return runtime_dir / "lumo"; }
    std::filesystem::path wal_file() const { return cache_dir / "wal/colors.json"; }
};
const GtkTestPaths& paths();

// How GTK prints a stylesheet once parsed; providers are compared by it.
std::string parsed_css(const std::string& css);
std::string provider_css(const Glib::RefPtr<Gtk::CssProvider>& provider);

std::string color_of(GtkWidget* widget);  // "#rrggbb"

// Writes through a temporary name in the same directory, as the desktop's tooling does.
void replace_file(const std::filesystem::path& path, const std::string& text);
void remove_file(const std::filesystem::path& path);

}  // namespace theme_test
