/*
 * Gathers what the login screen shows, builds its widgets and connects them to the services around
 * it. The inputs are loaded first, then the window is filled, wrapped for scaling and themed, and
 * finally the settings and widgets are handed to the model. Services report back by sending
 * messages through the same sender, while the model's requests reach the greetd worker through a
 * queue whose two ends are split between them. Services are plain function objects, so the same
 * building code runs with the shipped set or with another one. Much of the order matters, because
 * the inputs are moved into the settings partway through.
 */
#include "shell/login_screen.hpp"

#include "config/load.hpp"
#include "discovery/screen_reader.hpp"
#include "discovery/sessions.hpp"
#include "discovery/users.hpp"
#include "greetd/worker.hpp"
#include "login/greeting.hpp"
#include "login/view.hpp"
#include "login/worker_events.hpp"
#include "monitors/display_monitors.hpp"
#include "monitors/monitor_layout.hpp"
#include "power/logind.hpp"
#include "runtime/runtime.hpp"
#include "scenery/clock.hpp"
#include "scenery/clock_display.hpp"
#include "scenery/scaled_bin.hpp"
#include "scenery/screen_layers.hpp"
#include "shell/renderer.hpp"
#include "shell/screen_reader_process.hpp"
#include "shell/shell.hpp"
#include "state/choices_file.hpp"
#include "style/theming.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>

namespace glimgate {

LoginInputs load_login_inputs() {
    LoginInputs inputs;
    inputs.config = config::load_config(config::resolve_config_path());
    // Comes before the decode starts, so that the allocator thresholds it sets are in place for
    // the buffers allocated from then on. It does nothing unless the background is an image with
    // Ken Burns motion.
    keep_freed_frame_buffers(inputs.config.background);
    // Decodes while GTK builds, styles and lays out the screen; joined at the first draw.
    inputs.wallpaper = PendingWallpaper::start(inputs.config.background, largest_monitor_pixels());
    inputs.sessions = discovery::discover_sessions(inputs.config.sessions);
    inputs.users = discovery::discover_users(inputs.config.user);
    return inputs;
}

namespace {

// What was remembered, when asked to; anything doubtful is logged and forgotten.
std::optional<state::RememberedChoices> load_remembered(const config::Remember& remember) {
    // No value means remembering is off, which differs from an empty record: build_login_screen
    // passes the directory and the record to the model only when there is a value.
    if (!remember.enabled) return std::nullopt;
    auto loaded = state::load_choices(remember.directory);
    if (auto* error = std::get_if<state::StoreError>(&loaded)) {
        spdlog::warn("{}", error->text);
        // An empty record keeps remembering switched on after a failed load, so one unreadable
        // file does not disable it for this run.
        return state::RememberedChoices{};
    }
    return std::get<state::RememberedChoices>(std::move(loaded));
}

// Starts from the first account and the configured default session, then lets remembered choices
// replace them. If the last user is no longer listed, the account stays at 0 and the session
// remembered for that first account is used, not the one of the missing user. The results are
// indices into the lists in inputs, so the order of those lists must not change afterwards.
login::Preselection preselect(const LoginInputs& inputs, const std::optional<state::RememberedChoices>& remembered) {
    const auto& users = inputs.users;
    const auto& sessions = inputs.sessions;
    login::Preselection chosen{0, discovery::default_session_index(sessions, inputs.config.sessions.default_id)};
    if (!remembered) return chosen;
    const auto user = std::find_if(users.begin(), users.end(),
                                   [&](const auto& entry) { return entry.name == remembered->last_user; });
    if (user != users.end()) chosen.user = static_cast<std::size_t>(user - users.begin());
    // With no accounts the index is still 0, and users[0] below would read past the end.
    if (users.empty()) return chosen;
    const auto id = state::remembered_session(*remembered, users[chosen.user].name);
    if (!id) return chosen;
    // A remembered session that is no longer found leaves the default in place.
    chosen.session = discovery::find_session(sessions, *id).value_or(chosen.session);
    return chosen;
}

// Puts the window's content into a bin that large text scales as a whole.
ScaledBin& scale_window_content(Gtk::Window& window) {
    Gtk::Widget* content = window.get_child();
    // The window would destroy its content when it lets go of it.
    g_object_ref(content->gobj());
    window.unset_child();
    auto* bin = Gtk::make_managed<ScaledBin>(*content);
    g_object_unref(content->gobj());
    window.set_child(*bin);
    return *bin;
}

// What each accessibility choice does: the palette, the scale and the screen reader's process.
login::AccessibilityEffects accessibility_effects(ScaledBin& scaled, const LoginServices& services,
                                                  const std::optional<std::string>& screen_reader) {
    login::AccessibilityEffects effects;
    effects.high_contrast = services.use_high_contrast;
    // Holds the bin by reference, so this effect must not be called after the window has let go of
    // it.
    effects.large_text = [&scaled](bool on) { scaled.set_scale(on ? login::large_text_scale : 1.0); };
    if (screen_reader) {
        // Shared because std::function copies what it holds: copies of the effect then steer the
        // same process object instead of one each. Without an installed screen reader the effect
        // stays empty.
        auto process = std::make_shared<ScreenReaderProcess>(*screen_reader);
        effects.screen_reader = [process](bool on) { process->run(on); };
    }
    return effects;
}

void watch_caps_lock(login::AppSettings& settings, Gtk::Window& window, const config::CapsLock& caps_lock,
                     const component::Sender<login::AppMsg>& self) {
    if (!caps_lock.warning) {
        settings.caps_lock_warning = false;
        return;
    }
    settings.caps_lock_watch = std::make_unique<login::CapsLockWatch>(
        window.get_display(), [self](bool on) { self.send(login::msg::CapsLockChanged{on}); });
    // The watch reports changes from here on; this reads the state at the start, so a Caps Lock
    // that was on before the screen appeared is known too.
    settings.caps_lock_on = settings.caps_lock_watch->is_on();
}

}  // namespace

// Fills in both power services, replacing what was there. The two closures share one client, which
// lives until the last of them, or a callback still holding it, is gone.
void use_logind(LoginServices& services, std::chrono::milliseconds time_limit, power::AskAgain ask_again) {
    const auto client = std::make_shared<power::LogindClient>(time_limit);
    services.ask_power = [client, ask_again](const std::vector<config::PowerAction>& actions,
                                             const component::Sender<login::AppMsg>& app) {
        // Offered actions reach the model as a message, while a failure to ask is only logged, so
        // the user sees no error for a question they did not pose.
        power::keep_asking_offered_actions(
            client, actions, ask_again,
            [app](std::vector<config::PowerAction> offered) { app.send(login::msg::PowerOffered{std::move(offered)}); },
            [](config::PowerAction action, const power::PowerFailure& failure) {
                spdlog::warn("{}", power::failure_text(action, failure));
            });
    };
    services.request_power = [client](config::PowerAction action, const component::Sender<login::AppMsg>& app) {
        client->request(action, [app, action](power::ActionResult result) {
            // Stays empty on success. PowerAnswered is sent either way, so the model learns the
            // outcome of a request in both cases.
            std::optional<std::string> failure;
            if (const auto* refused = std::get_if<power::PowerFailure>(&result)) {
                failure = power::failure_text(action, *refused);
                spdlog::warn("{}", *failure);
            }
            app.send(login::msg::PowerAnswered{action, std::move(failure)});
        });
    };
}

namespace {

// Takes its arguments by value so that they live in the coroutine's own frame: the lambda that
// spawns it returns while the worker may still be suspended. The end is noted only after
// run_worker has completed.
asio::awaitable<void> run_worker_and_report_end(runtime::QueueReceiver<greetd::Request> requests,
                                                greetd::WorkerEventSink tell) {
    co_await greetd::run_worker(std::move(requests), std::move(tell));
    note_worker_finished();
}

}  // namespace

LoginServices shipped_services() {
    LoginServices services;
    services.start_worker = [](runtime::QueueReceiver<greetd::Request> requests, component::Sender<login::AppMsg> app) {
        runtime::spawn(run_worker_and_report_end(std::move(requests), login::send_worker_events_to(std::move(app))));
    };
    // Checked once and captured by both theme closures, so the login window and the backdrops get
    // the same motion. Without a render node, drawing falls to the CPU, where an animation costs
    // far more.
    const Motion motion = has_gpu_render_node() ? Motion::BreatheAlways : Motion::BreatheOnce;
    services.apply_theme = [motion](Gtk::Window& window, const std::string& font_family) {
        apply_login_theme(window, font_family, motion);
    };
    services.theme_backdrop = [motion](Gtk::Window& window, const std::string& font_family) {
        apply_backdrop_theme(window, font_family, motion);
    };
    services.start_clock = [](component::Sender<login::AppMsg> app) {
        runtime::spawn(run_clock_ticker([app = std::move(app)] { return app.send(login::msg::ClockTick{}); }));
    };
    services.on_session_started = exit_after_session_started;
    services.on_stop = stop_after_signal;
    use_logind(services, power::LogindClient::default_time_limit);
    services.find_screen_reader = [] { return discovery::find_screen_reader(); };
    services.use_high_contrast = use_high_contrast;
    return services;
}

// A service left empty is skipped, so a caller can supply only what it needs. The config reference
// stays usable to the end, because only the users and sessions are moved out of inputs, and
// everything that reads those two lists has to come before that.
std::unique_ptr<login::App> build_login_screen(Gtk::Window& window, const component::Sender<login::AppMsg>& self,
                                               LoginInputs inputs, LoginServices services) {
    const auto& config = inputs.config;
    if (config.background.blur) {
        spdlog::warn("background.blur is not supported; showing the configured background unblurred");
    }
    auto remembered = load_remembered(config.remember);
    login::Preselection preselection = preselect(inputs, remembered);
    // A typed name must not reveal what that account ran, nor that it ever logged in here.
    preselection.last_used_first = remembered && inputs.users.empty() && !inputs.sessions.empty();
    // Kept apart from the preselected session, which a remembered choice may have changed: with
    // default 0 and a remembered session at 2, the model receives both numbers.
    const std::size_t default_session = discovery::default_session_index(inputs.sessions, config.sessions.default_id);

    window.fullscreen();
    const auto screen_reader = services.find_screen_reader ? services.find_screen_reader() : std::nullopt;
    const login::LoginWidgets widgets = login::build_login_view(
        window, self,
        {inputs.sessions, inputs.users, config.power.actions, preselection, inputs.account_pictures,
         login::greeting_text(config.greeting, login::this_system()), config.user.other, config.sessions.command_entry,
         config.keyboard.show_layout, config.accessibility.menu, screen_reader.has_value()});
    auto clock = std::make_shared<ClockDisplay>(config.clock);
    // Must run before scale_window_content, which takes whatever child the window has at that
    // moment.
    Gtk::Widget* centred =
        build_window_content(window, {"Login screen", config.background, inputs.wallpaper, clock.get(), widgets.card});
    ScaledBin& scaled = scale_window_content(window);

    // The receiving end goes to the worker and the sending end to the model below. The worker
    // starts before the model exists, but it has no requests to serve until the model sends some.
    auto [worker_tx, worker_rx] = runtime::make_queue<greetd::Request>();
    if (services.start_worker) services.start_worker(std::move(worker_rx), self);

    if (services.apply_theme) services.apply_theme(window, config.font.family);
    // Also without settings: a compositor that stretches the window over every monitor would otherwise
    // leave the card on the seam between two of them.
    MonitorLayoutSettings layout{config.monitors, config.background, clock, {}, centred};
    if (services.theme_backdrop)
        layout.theme_backdrop = [theme = services.theme_backdrop, family = config.font.family](Gtk::Window& w) {
            theme(w, family);
        };
    // Only backdrops draw the picture again; held for nothing else, it would stay in memory for good.
    keep_monitor_layout(window, std::move(layout),
                        config.monitors.cover_others ? inputs.wallpaper : PendingWallpaper{});

    if (services.start_clock) services.start_clock(self);

    login::AppSettings settings;
    settings.users = std::move(inputs.users);
    settings.sessions = std::move(inputs.sessions);
    settings.session_environment = discovery::usable_session_environment(config.sessions);
    settings.clock = std::move(clock);
    settings.selected_user = preselection.user;
    settings.selected_session = preselection.session;
    settings.default_session = default_session;
    settings.last_used_first = preselection.last_used_first;
    settings.other_account = config.user.other;
    settings.command_entry = config.sessions.command_entry;
    watch_caps_lock(settings, window, config.caps_lock, self);
    settings.power_confirmation = services.power_confirmation;
    // Without configured actions logind is not asked at all, and the model gets no way to request
    // one either.
    const bool asks_power = !config.power.actions.empty() && services.ask_power;
    if (asks_power && services.request_power) {
        // Binds the sender, so the model passes only the action and the answer still comes back to
        // it as a message.
        settings.request_power = [self, request = services.request_power](config::PowerAction action) {
            request(action, self);
        };
    }
    if (remembered) {
        settings.remember_in = config.remember.directory;
        settings.remembered = std::move(*remembered);
    }
    settings.on_session_started = std::move(services.on_session_started);
    settings.on_stop = std::move(services.on_stop);
    settings.reask_delays = services.reask_delays;
    settings.accessibility_effects = accessibility_effects(scaled, services, screen_reader);
    settings.screen_reader_installed = screen_reader.has_value();
    // Reads screen_reader_installed from the settings, so it has to follow the line that sets it.
    settings.accessibility_preset = login::preset_choices(config.accessibility, settings.screen_reader_installed);
    // Read from the settings because the lists in inputs have been moved from, and before the
    // settings themselves are moved into the model.
    const bool has_users = !settings.users.empty();
    const bool has_sessions = !settings.sessions.empty();
    auto app = std::make_unique<login::App>(std::move(settings), widgets, std::move(worker_tx));

    // Asked once the screen is up; the buttons appear when logind has answered.
    if (asks_power) services.ask_power(config.power.actions, self);

    // With accounts the model is told to start by itself. Without them, but with a session to run,
    // the entry takes the focus for typing. With neither, nothing is started or focused.
    if (has_users) self.send(login::msg::AutoStart{});
    else if (has_sessions) widgets.entry.focus_without_selecting();
    return app;
}

std::unique_ptr<login::App> create_login_screen(Gtk::Window& window, const component::Sender<login::AppMsg>& self,
                                                LoginInputs inputs) {
    return build_login_screen(window, self, std::move(inputs), shipped_services());
}

}  // namespace glimgate
