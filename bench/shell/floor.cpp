// The floor for start-up figures: a bare full-screen GTK 4 window with one focused
// entry, printing when its first frame is painted.

#include <gdkmm/frameclock.h>
#include <gtkmm/application.h>
#include <gtkmm/applicationwindow.h>
#include <gtkmm/entry.h>

#include <cstdio>
#include <memory>

// The window is made on activation but owned out here, so it outlives the handler and is destroyed
// before the application object, which was created first.
int main(int argc, char** argv) {
    auto application = Gtk::Application::create("io.github.glimgate.floor");
    std::unique_ptr<Gtk::ApplicationWindow> window;
    application->signal_activate().connect([&] {
        window = std::make_unique<Gtk::ApplicationWindow>();
        window->set_title("floor");
        auto* entry = Gtk::make_managed<Gtk::Entry>();
        entry->set_valign(Gtk::Align::CENTER);
        entry->set_halign(Gtk::Align::CENTER);
        window->set_child(*entry);
        window->fullscreen();
        // A widget has no frame clock until it is realized, so the paint handler is connected from
        // here. This connection is itself made before set_visible, which would otherwise realize
        // the window unnoticed.
        window->signal_realize().connect([&] {
            g_signal_connect(window->get_frame_clock()->gobj(), "after-paint", G_CALLBACK(+[](GdkFrameClock* clock) {
                                 std::printf("first frame painted (monotonic %lld us)\n",
                                             static_cast<long long>(g_get_monotonic_time()));
                                 std::fflush(stdout);
                                 // Matches on the null user data given at connection, so the
                                 // handler takes itself off after the first paint and later frames
                                 // print nothing.
                                 g_signal_handlers_disconnect_matched(clock, G_SIGNAL_MATCH_DATA, 0, 0, nullptr,
                                                                      nullptr, nullptr);
                             }),
                             nullptr);
        });
        application->add_window(*window);
        window->set_visible(true);
        entry->grab_focus();
    });
    return application->run(argc, argv);
}
