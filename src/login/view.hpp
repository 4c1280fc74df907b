#pragma once
// The login screen's widget tree: built once on the root window, its signals wired to the
// screen's mailbox. From then on only the model (app.hpp) changes the widgets.

#include "component/sender.hpp"
#include "config/config.hpp"
#include "discovery/sessions.hpp"
#include "discovery/users.hpp"
#include "login/app.hpp"
#include "scenery/wallpaper.hpp"

#include <gtkmm/window.h>

#include <cstddef>
#include <vector>

namespace glimgate {

// What the screen shows.
struct LoginInputs {
    config::Config config;
    std::vector<discovery::Session> sessions;
    std::vector<discovery::UserEntry> users;
    PendingWallpaper wallpaper;  // started when not already
};

// The account and session chosen when the screen appears.
struct Preselection {
    std::size_t user = 0;
    std::size_t session = 0;
    // The session list starts with last_used_text, chosen, instead of `session`.
    bool last_used_first = false;
};

// Builds the tree on `window` and takes the wallpaper out of `inputs`; returns the widgets the model changes.
LoginWidgets build_login_view(Gtk::Window& window, const component::Sender<AppMsg>& self, LoginInputs& inputs,
                              Preselection preselection);

}  // namespace glimgate
