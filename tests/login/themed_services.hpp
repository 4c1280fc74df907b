#pragma once
// What a login screen drawn as shipped starts, for the screen tests that read its pixels: the login
// theme (breathing once), power actions offered as soon as asked, and a stand-in worker that keeps
// the screen's requests.

#include "shell/login_screen.hpp"
#include "style/theming.hpp"

#include <glib.h>
#include <run_until.hpp>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimgate::testing {

// A fresh folder named after `name` that is home, configuration, cache and runtime folder, so nothing
// of the machine's theme shows: the built-in palette, drawn by the CPU renderer. Empty on failure.
inline std::filesystem::path drawing_home(const std::string& name) {
    std::string pattern = (std::filesystem::temp_directory_path() / ("glimgate-" + name + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) return {};
    g_setenv("GSK_RENDERER", "cairo", TRUE);
    for (const char* variable : {"XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "HOME"})
        g_setenv(variable, pattern.c_str(), TRUE);
    return pattern;
}

// What a screen test keeps of the screen it draws; messages the screen sends itself reach it.
struct DrawnScreen {
    std::filesystem::path home;
    component::Mailbox<login::AppMsg> mailbox{[this](login::AppMsg m) {
        if (app) app->update(std::move(m));
    }};
    std::optional<runtime::QueueReceiver<greetd::Request>> worker;
    std::unique_ptr<Gtk::Window> window;
    std::unique_ptr<login::App> app;

    // Shows the window and, once its card and power row are up, greetd's password question; false
    // when they never came up.
    bool show_password_prompt() {
        window->present();
        auto& card = *app->widgets().card;
        if (!run_until([&] { return card.get_mapped() && app->widgets().power.row->get_visible(); })) return false;
        // greetd's question answers the screen's first request; its AutoStart may have come before `app` was set.
        app->update(login::msg::AutoStart{});
        app->update(login::msg::Outcome{login::AuthPrompt{login::AuthPrompt::Kind::Secret, "Password:"}});
        return true;
    }
};

inline LoginServices themed_services(std::optional<runtime::QueueReceiver<greetd::Request>>& worker) {
    LoginServices services;
    services.start_worker = [&worker](runtime::QueueReceiver<greetd::Request> rx, component::Sender<login::AppMsg>) {
        worker.emplace(std::move(rx));
    };
    services.apply_theme = [](Gtk::Window& w, const std::string& family) {
        apply_login_theme(w, family, Motion::BreatheOnce);
    };
    services.ask_power = [](const std::vector<config::PowerAction>& actions, component::Sender<login::AppMsg> app) {
        app.send(login::msg::PowerOffered{actions});
    };
    services.request_power = [](config::PowerAction, component::Sender<login::AppMsg>) {};
    return services;
}

}  // namespace glimgate::testing
