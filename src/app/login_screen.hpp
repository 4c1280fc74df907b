#pragma once
// Setting the login screen in motion: reading what it shows, building its widgets (view.hpp),
// starting the worker, the theme and the clock, and handing the widgets to the model.

#include "app/app.hpp"
#include "app/view.hpp"
#include "component/sender.hpp"
#include "greetd/protocol.hpp"
#include "runtime/queue.hpp"

#include <gtkmm/window.h>

#include <functional>
#include <memory>
#include <string>

namespace glimgate {

// Loads the configuration, starts decoding the wallpaper and discovers sessions and accounts.
LoginInputs load_login_inputs();

// What the screen starts besides its widgets; tests replace them.
struct LoginServices {
    std::function<void(runtime::QueueReceiver<greetd::Request>, component::Sender<AppMsg>)> start_worker;
    std::function<void(Gtk::Window&, const std::string& font_family)> apply_theme;
    std::function<void(Gtk::Window&, const std::string& font_family)> theme_backdrop;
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
