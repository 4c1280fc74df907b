#pragma once
// Setting the login screen in motion: reading what it shows, building its widgets (view.hpp),
// starting the worker, the theme and the clock, and handing the widgets to the model.

#include "component/sender.hpp"
#include "config/config.hpp"
#include "discovery/sessions.hpp"
#include "discovery/users.hpp"
#include "greetd/protocol.hpp"
#include "login/account_icon.hpp"
#include "login/app.hpp"
#include "login/view.hpp"
#include "power/confirmation.hpp"
#include "power/logind.hpp"
#include "runtime/queue.hpp"
#include "scenery/wallpaper.hpp"

#include <gtkmm/window.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimgate {

// What the screen shows.
struct LoginInputs {
    config::Config config;
    std::vector<discovery::Session> sessions;
    std::vector<discovery::UserEntry> users;
    PendingWallpaper wallpaper;  // empty: none shown
    login::AccountPictures account_pictures;
};

// Loads the configuration, starts decoding the wallpaper and discovers sessions and accounts.
LoginInputs load_login_inputs();

// What the screen starts besides its widgets; tests replace them.
struct LoginServices {
    std::function<void(runtime::QueueReceiver<greetd::Request>, component::Sender<login::AppMsg>)> start_worker;
    std::function<void(Gtk::Window&, const std::string& font_family)> apply_theme;
    std::function<void(Gtk::Window&, const std::string& font_family)> theme_backdrop;
    std::function<void(component::Sender<login::AppMsg>)> start_clock;
    std::function<void()> on_session_started;
    std::function<void(int signal)> on_stop;
    login::ReaskDelays reask_delays;
    // Ask logind which configured actions it offers (answered as PowerOffered), and for a confirmed
    // one (answered as PowerAnswered). Never called without configured actions.
    std::function<void(const std::vector<config::PowerAction>&, component::Sender<login::AppMsg>)> ask_power;
    std::function<void(config::PowerAction, component::Sender<login::AppMsg>)> request_power;
    power::Confirmation::Limits power_confirmation;
    // The installed screen reader's path, if any: the menu offers it only then.
    std::function<std::optional<std::string>()> find_screen_reader;
    std::function<void(bool on)> use_high_contrast;
};

// Power actions through logind on the system bus, each call bounded by time_limit; a question
// that went unanswered is asked again.
void use_logind(LoginServices& services, std::chrono::milliseconds time_limit, power::AskAgain ask_again = {});

LoginServices shipped_services();

std::unique_ptr<login::App> build_login_screen(Gtk::Window& window, const component::Sender<login::AppMsg>& self,
                                               LoginInputs inputs, LoginServices services);

// The shipped initialisation: inputs from load_login_inputs, real worker, theme and clock.
std::unique_ptr<login::App> create_login_screen(Gtk::Window& window, const component::Sender<login::AppMsg>& self,
                                                LoginInputs inputs);

}  // namespace glimgate
