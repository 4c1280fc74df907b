#pragma once
// The login card's widget tree: built once for the root window, its signals wired to the
// screen's mailbox. From then on only the model (app.hpp) changes the widgets. What is around
// the card (wallpaper, clock) is the scenery's (scenery/screen_layers.hpp).

#include "component/sender.hpp"
#include "config/power.hpp"
#include "discovery/sessions.hpp"
#include "discovery/users.hpp"
#include "login/account_icon.hpp"
#include "login/app.hpp"

#include <gtkmm/window.h>

#include <cstddef>
#include <string>
#include <vector>

namespace glimgate::login {

// The account and session chosen when the screen appears.
struct Preselection {
    std::size_t user = 0;
    std::size_t session = 0;
    // The session list starts with last_used_text, chosen, instead of `session`.
    bool last_used_first = false;
};

// What the card offers.
struct CardChoices {
    const std::vector<discovery::Session>& sessions;
    const std::vector<discovery::UserEntry>& users;
    const std::vector<config::PowerAction>& power_actions;
    Preselection preselection;
    AccountPictures account_pictures;
    std::string greeting;        // "" shows none
    bool other_account = false;  // the account list ends with other_account_text
    bool command_entry = false;  // the session list ends with command_entry_text
    bool show_layout = false;    // the active keyboard layout on the answer field, where there are several
    bool accessibility_menu = true;
    bool screen_reader_installed = false;  // offers the screen reader in the menu and its shortcut
};

// Builds the card, and Escape on `window`; returns the widgets the model changes.
LoginWidgets build_login_view(Gtk::Window& window, const component::Sender<AppMsg>& self, const CardChoices& choices);

}  // namespace glimgate::login
