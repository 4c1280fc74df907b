// GCC 12 misreads the moves of the login screen's message variant inside the
// component's queue as reads of uninitialised storage (a known false positive of
// -Wmaybe-uninitialized with nested std::variant); quiet it for this file only.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "shell/shell.hpp"

#include "component/component.hpp"
#include "login/app.hpp"
#include "runtime/runtime.hpp"
#include "shell/login_screen.hpp"

#include <gdkmm/frameclock.h>
#include <glib-unix.h>
#include <glib.h>
#include <gtk/gtk.h>
#include <gtkmm/applicationwindow.h>
#include <gtkmm/init.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace glimgate {

namespace {

constexpr const char* application_id = "io.github.glimgate";

// A greetd that never answers must not hold a stopping greeter for long.
constexpr std::chrono::milliseconds worker_end_limit{2000};

std::atomic<bool> worker_finished{false};
int stopped_by_signal = 0;

// On the main loop, so the login screen handles the signal like any other message.
void stop_on_signals(const component::Sender<login::AppMsg>& login_screen) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        struct Stop {
            component::Sender<login::AppMsg> screen;
            int signal;
        };
        g_unix_signal_add_full(
            G_PRIORITY_HIGH, signal,
            +[](gpointer data) -> gboolean {
                const auto* stop = static_cast<Stop*>(data);
                if (stopped_by_signal == 0) stop->screen.send(login::msg::Stop{stop->signal});
                return G_SOURCE_CONTINUE;
            },
            new Stop{login_screen, signal},  // NOLINT: freed by GLib with the source
            [](gpointer data) { delete static_cast<Stop*>(data); });
    }
}

// Each request queued before the screen went is carried out; a worker stuck on a silent greetd is left.
void wait_for_worker() {
    const auto end = std::chrono::steady_clock::now() + worker_end_limit;
    while (!worker_finished.load() && std::chrono::steady_clock::now() < end) {
        if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
    }
    if (!worker_finished.load()) spdlog::warn("greetd did not answer before the greeter stopped");
}

// One debug record when the first frame is painted: start-up time is the figure
// people notice first.
void report_first_frame(Gtk::Window& window, gint64 started) {
    window.signal_realize().connect([&window, started] {
        struct Report {
            gint64 started;
            gulong handler = 0;
        };
        auto* clock = window.get_frame_clock()->gobj();
        auto* report = new Report{started};  // NOLINT: freed by GLib with the handler
        report->handler = g_signal_connect_data(
            clock, "after-paint", G_CALLBACK(+[](GdkFrameClock* frame_clock, Report* r) {
                const gint64 now = g_get_monotonic_time();
                spdlog::debug("first frame painted {:.1f} ms after start (monotonic {} us)",
                              static_cast<double>(now - r->started) / 1000.0, now);
                g_signal_handler_disconnect(frame_clock, r->handler);
            }),
            report, [](gpointer data, GClosure*) { delete static_cast<Report*>(data); }, GConnectFlags{});
    });
}

}  // namespace

Glib::RefPtr<Gtk::Application> main_application() {
    // A second greeter on the same session bus would otherwise hand its start to the first and exit at once.
    static Glib::RefPtr<Gtk::Application> application =
        Gtk::Application::create(application_id, Gio::Application::Flags::NON_UNIQUE);
    return application;
}

int run_application(int argc, char** argv) {
    const gint64 started = g_get_monotonic_time();
    if (!gtk_init_check()) {
        std::fputs("glimgate: failed to initialise GTK (is a display available?)\n", stderr);
        std::abort();
    }
    // The monitors are read through gtkmm's wrappers before the application exists.
    Gtk::init_gtkmm_internals();
    runtime::io_context();  // start the worker thread before anything spawns on it
    // As soon as the monitors are known: the wallpaper decodes while the application
    // registers and the window is built.
    auto inputs = load_login_inputs();

    auto application = main_application();
    std::unique_ptr<Gtk::ApplicationWindow> window;
    std::unique_ptr<component::Component<login::App>> login_screen;
    bool window_created = false;
    application->signal_startup().connect([&] {
        if (std::exchange(window_created, true)) return;
        window = std::make_unique<Gtk::ApplicationWindow>();
        report_first_frame(*window, started);
        login_screen =
            std::make_unique<component::Component<login::App>>([&](const component::Sender<login::AppMsg>& self) {
                return create_login_screen(*window, self, std::move(inputs));
            });
        stop_on_signals(login_screen->sender());
        application->add_window(*window);
    });
    application->signal_activate().connect([&] {
        if (auto* active = application->get_active_window()) active->set_visible(true);
    });

    application->run(argc, argv);

    login_screen.reset();  // closes the worker's queue: it ends once it has carried out what is in it
    window.reset();
    while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
    if (stopped_by_signal == 0) return 0;
    wait_for_worker();
    return 128 + stopped_by_signal;
}

void stop_after_signal(int signal) {
    if (stopped_by_signal != 0) return;
    stopped_by_signal = signal;
    main_application()->quit();
}

void note_worker_finished() { worker_finished.store(true); }

void exit_after_session_started() {
    main_application()->quit();
    std::fflush(nullptr);
    // At once: greetd starts the session when this process is gone.
    ::_exit(0);
}

}  // namespace glimgate
