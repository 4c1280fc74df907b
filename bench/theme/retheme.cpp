// How long re-theming a window of a few hundred widgets takes, in the two ways
// the library does it: a touch of the output's ".css" file (providers reloaded
// in place) and an output change (stylesheets regenerated and the whole widget
// tree walked again). Also the time until the next frame is painted with the
// new colours. Run on a display, e.g. under xvfb-run.

#include "theme/detail/inspect.hpp"
#include "theme/gtk.hpp"

#include <gtk/gtk.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/init.h>
#include <gtkmm/label.h>
#include <gtkmm/switch.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Each row is a box with four children, so 60 rows give 300 widgets before counting the window,
// the list and the inner parts GTK builds.
constexpr int rows = 60;
// Each round adds one sample to each of the five figures.
constexpr int rounds = 40;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Iterations block until a source is ready, so waiting burns no CPU that would disturb the
// figures. The ten-second limit is looked at between iterations, and nothing is returned on
// reaching it, so a caller that depends on the condition has to test it again.
void run_until(const auto& done) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!done() && Clock::now() < deadline) g_main_context_iteration(nullptr, TRUE);
}

// Counts the widget itself plus its whole subtree, so a leaf gives 1. Children that GTK creates
// inside entries, buttons and switches are included, since they are styled too.
int count_widgets(GtkWidget* widget) {
    int count = 1;
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
        count += count_widgets(child);
    }
    return count;
}

// Even rounds write the first accent and odd rounds the second, so passing round and then round +
// 1 changes the colour. The temporary stream is closed at the end of the statement, so the file is
// complete before a reload reads it.
void write_palette(const std::filesystem::path& file, int round) {
    static const char* accents[] = {"#000080", "#eab672"};
    std::ofstream(file, std::ios::trunc) << "{\"color4\": \"" << accents[round % 2] << "\"}";
}

// Printing sorts the samples in place and needs at least one of them. With 40 samples the median
// is the one at index 20, the upper of the two middle values.
struct Figures {
    std::vector<double> samples;
    void print(const char* what) {
        std::sort(samples.begin(), samples.end());
        const double mean = std::accumulate(samples.begin(), samples.end(), 0.0) / static_cast<double>(samples.size());
        std::printf("%-44s median %7.3f ms   mean %7.3f ms   max %7.3f ms\n", what, samples[samples.size() / 2], mean,
                    samples.back());
    }
};

// Time from the call until the next frame has been painted.
double until_painted(GtkWidget* window, const auto& retheme) {
    // The clock exists while the window is realized, so the window must have been presented before
    // this is called.
    GdkFrameClock* clock = gtk_widget_get_frame_clock(window);
    bool painted = false;
    // The handler writes through the address of a local variable, so it has to be disconnected
    // before this function returns.
    const gulong handler =
        g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](bool* flag) { *flag = true; }), &painted);
    const auto start = Clock::now();
    retheme();
    // Asks for a frame even when the re-theme changed nothing visible; the comparison run with an
    // empty callback relies on this.
    gtk_widget_queue_draw(window);
    run_until([&] { return painted; });
    const double elapsed = ms_since(start);
    g_signal_handler_disconnect(clock, handler);
    return elapsed;
}

}  // namespace

int main() {
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // string literal.
    char dir_template[] = "/tmp/theme-bench-XXXXXX";
    if (!mkdtemp(dir_template)) return 1;
    const std::filesystem::path root(dir_template);
    ::setenv("XDG_RUNTIME_DIR", root.c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
    // Both palette writers and the theme code meet at this path. An output stream does not create
    // folders, so the parent is made first.
    const auto palette_file = root / "lumo/palettes/screen.json";
    std::filesystem::create_directories(palette_file.parent_path());

    // The checking variant returns false without a display where gtk_init would end the program.
    if (!gtk_init_check()) {
        std::fprintf(stderr, "no display: run under xvfb-run\n");
        return 1;
    }
    // GTK was started through its C interface, so gtkmm's wrapper tables are set up separately,
    // before the first gtkmm widget.
    Gtk::init_gtkmm_internals();

    Gtk::Window window;
    window.set_default_size(800, 600);
    auto* list = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    for (int i = 0; i < rows; ++i) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL);
        row->append(*Gtk::make_managed<Gtk::Label>("Row " + std::to_string(i)));
        row->append(*Gtk::make_managed<Gtk::Entry>());
        auto* button = Gtk::make_managed<Gtk::Button>("Apply");
        // Rows 0, 3, ... 57 get the class, 20 of the 60 buttons, so more than one button style is
        // matched.
        if (i % 3 == 0) button->add_css_class("suggested-action");
        row->append(*button);
        row->append(*Gtk::make_managed<Gtk::Switch>());
        list->append(*row);
    }
    window.set_child(*list);

    // The palette argument is ignored: the rules refer to colours by name, so their text is the
    // same for both accents. One shared generator serves each attach_window call.
    const auto extra = std::make_shared<const theme::WindowCssGenerator>([](const theme::Palette&) {
        return std::string(
            ".login-card { background-color: alpha(@surface, 0.85); color: @on-surface; }\n"
            ".login-entry { border-color: @overlay; caret-color: @accent; }\n"
            ".login-rule { background-color: @accent; min-height: 3px; }\n"
            ".login-status.error { color: #ff6b6b; }\n");
    });
    theme::install_theme();
    theme::attach_window(window, extra);
    window.present();
    // The loop has to run before the window's theme record appears, and measuring needs the output
    // name from it.
    run_until([&] { return theme::detail::window_theme(window).has_value(); });
    const auto record = theme::detail::window_theme(window);
    if (!record) {
        std::fprintf(stderr, "the window was never themed\n");
        return 1;
    }
    const std::string output = record->output_name;
    GtkWidget* handle = GTK_WIDGET(window.gobj());
    std::printf("window of %d widgets on output \"%s\", %d rounds each\n", count_widgets(handle), output.c_str(),
                rounds);

    Figures reload;
    Figures reattach;
    Figures reload_painted;
    Figures reattach_painted;
    Figures painted_only;
    for (int round = 0; round < rounds; ++round) {
        write_palette(palette_file, round);
        // The palette is written before the clock starts, so file writing is not part of the
        // sample. The painted variants below keep the same order, as until_painted starts its own
        // clock.
        auto start = Clock::now();
        theme::detail::reload_output_theme(output);
        reload.samples.push_back(ms_since(start));

        write_palette(palette_file, round + 1);
        start = Clock::now();
        theme::attach_window(window, extra);
        reattach.samples.push_back(ms_since(start));

        write_palette(palette_file, round);
        reload_painted.samples.push_back(until_painted(handle, [&] { theme::detail::reload_output_theme(output); }));
        write_palette(palette_file, round + 1);
        reattach_painted.samples.push_back(until_painted(handle, [&] { theme::attach_window(window, extra); }));
        // An empty callback leaves just the queued redraw, which shows how much of the painted
        // figures is waiting for a frame.
        painted_only.samples.push_back(until_painted(handle, [] {}));
    }
    reload.print("reload on a touch of the output's .css");
    reattach.print("re-theme for an output change (tree walk)");
    reload_painted.print("  ... touch, until the next frame is painted");
    reattach_painted.print("  ... output change, until painted");
    painted_only.print("  (a frame with no re-theme, for comparison)");

    // With an error code, a failed clean-up neither throws nor changes the exit status.
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return 0;
}
