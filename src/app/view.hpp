#pragma once
// Building the login screen on the root window and setting everything in motion.

#include "app/app.hpp"
#include "app/wallpaper.hpp"
#include "component/sender.hpp"
#include "config/config.hpp"
#include "greetd/protocol.hpp"
#include "runtime/queue.hpp"

#include <gtkmm/window.h>

#include <functional>
#include <memory>

namespace glimgate {

struct LoginInputs {
    config::Config config;
    std::vector<discovery::Session> sessions;
    std::vector<discovery::UserEntry> users;
    PendingWallpaper wallpaper;  // started when not already
};

// Loads the configuration, starts decoding the wallpaper and discovers sessions and accounts.
LoginInputs load_login_inputs();

// What the screen starts besides its widgets; tests replace them.
struct LoginServices {
    std::function<void(runtime::QueueReceiver<greetd::Request>, component::Sender<AppMsg>)> start_worker;
    std::function<void(Gtk::Window&, const std::string& font_family)> apply_theme;
    std::function<void(component::Sender<AppMsg>)> start_clock;
    std::function<void()> on_session_started;
    ReaskDelays reask_delays;
};

LoginServices shipped_services();

std::unique_ptr<App> build_login_screen(Gtk::Window& window, const component::Sender<AppMsg>& self, LoginInputs inputs,
                                        LoginServices services);

// The shipped initialisation: inputs from the system, real worker, theme and clock.
std::unique_ptr<App> create_login_screen(Gtk::Window& window, const component::Sender<AppMsg>& self);

}  // namespace glimgate
