// GCC 12 misreads the moves of the login screen's message variant inside the
// component's queue as reads of uninitialised storage (a known false positive of
// -Wmaybe-uninitialized with nested std::variant); quiet it for this file only.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "app/shell.hpp"

#include "app/app.hpp"
#include "app/login_screen.hpp"
#include "component/component.hpp"
#include "runtime/runtime.hpp"

#include <gdkmm/frameclock.h>
#include <glib.h>
#include <gtk/gtk.h>
#include <gtkmm/applicationwindow.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace glimgate {

namespace {

constexpr const char* application_id = "io.github.glimgate";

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

bool has_gpu_render_node() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
        if (entry.path().filename().string().rfind("renderD", 0) == 0) return true;
    }
    return false;
}

Glib::RefPtr<Gtk::Application> main_application() {
    static Glib::RefPtr<Gtk::Application> application = Gtk::Application::create(application_id);
    return application;
}

void prefer_cairo_renderer_without_gpu() {
    // Without a GPU the GL renderer rasterises in software: slower to first frame,
    // twice the memory and several times the idle CPU of the cairo renderer.
    if (std::getenv("GSK_RENDERER") == nullptr && !has_gpu_render_node()) g_setenv("GSK_RENDERER", "cairo", FALSE);
    // The cairo renderer draws without GL, yet GDK still loads and probes a GL
    // driver while it initialises: tens of milliseconds and megabytes for nothing.
    const char* renderer = std::getenv("GSK_RENDERER");
    if (renderer != nullptr && std::string_view(renderer) == "cairo") {
        const char* debug = std::getenv("GDK_DEBUG");
        const std::string flags =
            debug != nullptr && *debug != '\0' ? std::string(debug) + ",gl-disable" : "gl-disable";
        g_setenv("GDK_DEBUG", flags.c_str(), TRUE);
    }
}

int run_application(int argc, char** argv) {
    const gint64 started = g_get_monotonic_time();
    if (!gtk_init_check()) {
        std::fputs("glimgate: failed to initialise GTK (is a display available?)\n", stderr);
        std::abort();
    }
    runtime::io_context();  // start the worker thread before anything spawns on it
    // As soon as the monitors are known: the wallpaper decodes while the application
    // registers and the window is built.
    auto inputs = load_login_inputs();

    auto application = main_application();
    std::unique_ptr<Gtk::ApplicationWindow> window;
    std::unique_ptr<component::Component<App>> login_screen;
    bool window_created = false;
    application->signal_startup().connect([&] {
        if (std::exchange(window_created, true)) return;
        window = std::make_unique<Gtk::ApplicationWindow>();
        report_first_frame(*window, started);
        login_screen = std::make_unique<component::Component<App>>([&](const component::Sender<AppMsg>& self) {
            return create_login_screen(*window, self, std::move(inputs));
        });
        application->add_window(*window);
    });
    application->signal_activate().connect([&] {
        if (auto* active = application->get_active_window()) active->set_visible(true);
    });

    application->run(argc, argv);

    login_screen.reset();
    window.reset();
    while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
    return 0;
}

void exit_after_session_started() {
    main_application()->quit();
    std::fflush(nullptr);
    // At once: greetd starts the session when this process is gone.
    ::_exit(0);
}

}  // namespace glimgate
