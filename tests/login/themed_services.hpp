#pragma once
// What a login screen drawn as shipped starts, for the screen tests that read its pixels: the login
// theme (breathing once), power actions offered as soon as asked, and a stand-in worker that keeps
// the screen's requests.

#include "shell/login_screen.hpp"
#include "style/theming.hpp"

#include <glib.h>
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
