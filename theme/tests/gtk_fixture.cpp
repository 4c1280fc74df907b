/*
 * Supplies the main function and the helpers of the GTK tests. main picks one root directory,
 * points the XDG variables at it and only then starts GTK, so code that reads the environment
 * later finds the private paths. The helpers turn stylesheets and widget colours into strings that
 * tests can compare.
 */
#include "gtk_fixture.hpp"

#include "scoped_environment.hpp"

#include <gtest/gtest.h>
#include <gtkmm/init.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <thread>

namespace theme_test {
namespace {

GtkTestPaths test_paths;

}  // namespace

const GtkTestPaths& paths() { return test_paths; }

std::string parsed_css(const std::string& css) {
    auto provider = Gtk::CssProvider::create();
    provider->load_from_data(css);
    return provider->to_string();
}

std::string provider_css(const Glib::RefPtr<Gtk::CssProvider>& provider) {
    // The placeholder is no stylesheet GTK would print, so a missing provider fails a comparison
    // with a readable message.
    return provider ? std::string(provider->to_string()) : std::string("(no provider)");
}

std::string color_of(GtkWidget* widget) {
    GdkRGBA rgba;
    gtk_style_context_get_color(gtk_widget_get_style_context(widget), &rgba);
    // Seven characters of "#rrggbb" and the terminating NUL.
    char text[8];
    // Channels are floats from 0 to 1; rounding keeps a product such as 50.99999 at 51, where
    // truncation would give 50.
    std::snprintf(text, sizeof text, "#%02x%02x%02x", static_cast<unsigned>(std::lround(rgba.red * 255)),
                  static_cast<unsigned>(std::lround(rgba.green * 255)),
                  static_cast<unsigned>(std::lround(rgba.blue * 255)));
    return text;
}

void replace_file(const std::filesystem::path& path, const std::string& text) {
    auto temporary = path;
    temporary += ".part";
    write_file(temporary, text);
    std::filesystem::rename(temporary, path);
}

void remove_file(const std::filesystem::path& path) {
    // The error_code overload does not throw, so fixtures may remove files that were never
    // written.
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

}  // namespace theme_test

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // This style starts the program again for each death test instead of only forking, which suits
    // a process that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Death tests re-run this program; they share the parent's directory, which
    // only the parent removes.
    std::optional<theme_test::TempDir> owned_root;
    std::filesystem::path root;
    if (const char* inherited = std::getenv("THEME_TEST_ROOT")) {
        root = inherited;
    } else {
        // Held by the optional until main returns, after all tests have run; a re-run child leaves
        // it empty.
        root = owned_root.emplace().path();
        ::setenv("THEME_TEST_ROOT", root.c_str(), 1);
    }
    theme_test::test_paths.runtime_dir = root / "run/user";
    theme_test::test_paths.cache_dir = root / "cache";
    ::setenv("XDG_RUNTIME_DIR", theme_test::test_paths.runtime_dir.c_str(), 1);
    ::setenv("XDG_CACHE_HOME", theme_test::test_paths.cache_dir.c_str(), 1);
    gtk_init();
    // No Gtk::Application is created here, so the gtkmm wrappers have to be set up by hand after
    // the C library.
    Gtk::init_gtkmm_internals();
    return RUN_ALL_TESTS();
}
