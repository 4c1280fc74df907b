/*
 * Assembles the login screen in two stages: load_login_inputs() gathers the configuration,
 * wallpaper, sessions and users, and build_login_screen() turns them into widgets, running
 * services and the App model. The worker and the clock get a copy of the component's sender, so
 * their messages reach the model, while requests go the other way through a queue whose sending
 * end the App owns. The services are passed in as functions, and shipped_services() supplies the
 * real ones.
 */
#include "app/login_screen.hpp"

#include "app/clock.hpp"
#include "app/monitor_layout.hpp"
#include "app/shell.hpp"
#include "app/theming.hpp"
#include "app/view.hpp"
#include "config/load.hpp"
#include "discovery/sessions.hpp"
#include "discovery/users.hpp"
#include "greetd/worker.hpp"
#include "runtime/runtime.hpp"

#include <spdlog/spdlog.h>

namespace glimgate {

// The configuration comes first because the other three steps read it. Decoding starts before the
// two discoveries so that it can overlap with them.
LoginInputs load_login_inputs() {
    LoginInputs inputs;
    inputs.config = config::load_config(config::resolve_config_path());
    // Decodes while GTK builds, styles and lays out the screen; joined at the first draw.
    inputs.wallpaper = PendingWallpaper::start(inputs.config.background, largest_monitor_pixels());
    inputs.sessions = discovery::discover_sessions(inputs.config.sessions);
    inputs.users = discovery::discover_users(inputs.config.user);
    return inputs;
}

LoginServices shipped_services() {
    LoginServices services;
    services.start_worker = [](runtime::QueueReceiver<greetd::Request> requests, component::Sender<AppMsg> app) {
        runtime::spawn(greetd::run_worker(std::move(requests), std::move(app)));
    };
    services.apply_theme = apply_login_theme;
    services.theme_backdrop = apply_backdrop_theme;
    services.start_clock = [](component::Sender<AppMsg> app) { runtime::spawn(run_clock_ticker(std::move(app))); };
    services.on_session_started = exit_after_session_started;
    return services;
}

std::unique_ptr<App> build_login_screen(Gtk::Window& window, const component::Sender<AppMsg>& self, LoginInputs inputs,
                                        LoginServices services) {
    // A reference into inputs, valid until the function returns. Only users and sessions are moved
    // out below, so config can be read to the end.
    const auto& config = inputs.config;
    if (config.background.blur) {
        spdlog::warn(
            "background.blur is not implemented yet (planned v2 feature, needs a wlr-screencopy capture); showing the "
            "configured background unblurred");
    }
    const std::size_t default_session = discovery::default_session_index(inputs.sessions, config.sessions.default_id);

    window.fullscreen();
    const PendingWallpaper wallpaper = inputs.wallpaper;  // shared with the other monitors' backdrops
    const LoginWidgets widgets = build_login_view(window, self, inputs, default_session);

    auto [worker_tx, worker_rx] = runtime::make_queue<greetd::Request>();
    // Calling an empty std::function throws std::bad_function_call, so a service left unset is
    // skipped here and below.
    if (services.start_worker) services.start_worker(std::move(worker_rx), self);

    if (services.apply_theme) services.apply_theme(window, config.font.family);
    if (arranges_monitors(config.monitors)) {
        MonitorLayoutSettings layout{config.monitors, config.background, config.clock, {}};
        // The lambda holds its own copies of the function and the font family: it is kept in the
        // layout settings, while services and config end with this call.
        if (services.theme_backdrop)
            layout.theme_backdrop = [theme = services.theme_backdrop, family = config.font.family](Gtk::Window& w) {
                theme(w, family);
            };
        keep_monitor_layout(window, std::move(layout), wallpaper);
    }

    if (services.start_clock) services.start_clock(self);

    AppSettings settings;
    // Moved only now, as the default session index and the view above still needed both lists.
    settings.users = std::move(inputs.users);
    settings.sessions = std::move(inputs.sessions);
    settings.clock_format = config.clock.format;
    settings.date_format = config.clock.date_format;
    settings.selected_session = default_session;
    settings.on_session_started = std::move(services.on_session_started);
    settings.reask_delays = services.reask_delays;
    // Both flags are read before settings is moved into the App, after which its lists can no
    // longer be relied on.
    const bool has_users = !settings.users.empty();
    const bool has_sessions = !settings.sessions.empty();
    auto app = std::make_unique<App>(std::move(settings), widgets, std::move(worker_tx));

    // Fills the label at once instead of leaving it to the first ClockTick.
    widgets.clock_label->set_text(format_now(config.clock.format));

    // With users, the model starts by itself through AutoStart; with sessions only, the entry
    // takes the focus; with neither, nothing is done.
    if (has_users) self.send(msg::AutoStart{});
    else if (has_sessions) widgets.entry->grab_focus();
    return app;
}

std::unique_ptr<App> create_login_screen(Gtk::Window& window, const component::Sender<AppMsg>& self) {
    return build_login_screen(window, self, load_login_inputs(), shipped_services());
}

}  // namespace glimgate
