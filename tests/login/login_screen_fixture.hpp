#pragma once
// The login screen built on a window with a stand-in worker: tests drive it by messages and read
// back its widgets and the requests it queued for the worker.

#include "login/app.hpp"
#include "shell/login_screen.hpp"

#include <gtest/gtest.h>
#include <gtkmm/window.h>
#include <run_until.hpp>

#include <chrono>
#include <functional>
#include <optional>
#include <variant>

namespace glimgate::testing {

using namespace glimgate::login;
using greetd::Request;

inline discovery::Session session(std::string id, std::string name, std::vector<std::string> cmd) {
    return discovery::Session{std::move(id), std::move(name), std::move(cmd), discovery::SessionKind::Wayland, {}};
}

inline discovery::UserEntry user(std::string name, std::string display, std::uint32_t uid) {
    return discovery::UserEntry{std::move(name), std::move(display), uid};
}

// The answer field read and typed into as one entry: whichever of its plain and password entries is shown.
struct AnswerProbe {
    AnswerField field;

    Gtk::Widget& shown() const { return field.shown(); }
    GtkWidget* gobj() const { return shown().gobj(); }
    bool get_visibility() const { return !field.is_masked(); }
    bool get_sensitive() const { return shown().is_sensitive(); }
    bool has_focus() const { return field.has_focus(); }
    bool has_css_class(const char* css_class) const { return field.frame->has_css_class(css_class); }
    void set_text(const Glib::ustring& text) const { field.shown_editable().set_text(text); }
    Glib::ustring get_text() const { return field.shown_editable().get_text(); }
    int get_text_length() const { return field.shown_length(); }
    Glib::ustring get_placeholder_text() const {
        if (field.is_masked()) return field.masked->property_placeholder_text().get_value();
        return field.plain->get_placeholder_text();
    }
    // As Enter does.
    void activate() const { g_signal_emit_by_name(gobj(), "activate"); }
};

class LoginScreen : public ::testing::Test {
protected:
    void start(std::vector<discovery::UserEntry> users, std::vector<discovery::Session> sessions,
               ReaskDelays reask_delays = {}) {
        start_with(std::move(users), std::move(sessions),
                   [&](LoginInputs&, LoginServices& services) { services.reask_delays = reask_delays; });
    }

    // As start, with the configuration and the services adjusted first.
    void start_with(std::vector<discovery::UserEntry> users, std::vector<discovery::Session> sessions,
                    const std::function<void(LoginInputs&, LoginServices&)>& adjust) {
        LoginInputs inputs;
        inputs.config.clock.date_format = "%Y";
        inputs.users = std::move(users);
        inputs.sessions = std::move(sessions);
        LoginServices services;
        services.start_worker = [this](runtime::QueueReceiver<Request> rx, component::Sender<AppMsg>) {
            worker.emplace(std::move(rx));
        };
        services.on_session_started = [this] { ++sessions_started; };
        adjust(inputs, services);
        app = build_login_screen(window, mailbox.sender(), std::move(inputs), std::move(services));
        shakes = 0;
        auto* card = app->widgets().card;
        // A shake timer of an earlier screen may still fire on its card: only this one counts.
        shake_watch.disconnect();
        shake_watch = card->property_css_classes().signal_changed().connect([this, card] {
            if (card->has_css_class("shake")) ++shakes;
        });
        run_for(std::chrono::milliseconds(1));
    }

    // Everything queued for the worker since the last call.
    std::vector<Request> requests() {
        std::vector<Request> out;
        while (auto request = worker->try_receive()) out.push_back(std::move(*request));
        return out;
    }
    // The start request, when it is the one request queued since the last call.
    std::optional<greetd::request::StartSession> start_request() {
        auto sent = requests();
        if (sent.size() != 1) return std::nullopt;
        auto* start = std::get_if<greetd::request::StartSession>(&sent[0]);
        return start ? std::optional(std::move(*start)) : std::nullopt;
    }
    void send(AppMsg msg) {
        last_sent = std::chrono::steady_clock::now();
        app->update(std::move(msg));
    }
    void prompt(AuthPrompt::Kind kind, std::string text) { send(msg::Outcome{AuthPrompt{kind, std::move(text)}}); }

    // Just after a refusal, the last message sent: the screen cancels, waits at least `least` without its
    // spinner, then asks again.
    void expect_asked_again_still_after(std::chrono::milliseconds least, const std::string& user) {
        const auto refused_at = last_sent;
        EXPECT_EQ(requests(), (std::vector<Request>{greetd::request::CancelSession{}}));
        EXPECT_TRUE(app->waiting_to_ask_again());
        EXPECT_FALSE(spinning());
        std::vector<Request> asked;
        ASSERT_TRUE(run_until([&] { return !(asked = requests()).empty(); }));
        // GLib counts a timeout from the time its loop last read the clock, a moment before the refusal.
        EXPECT_GE(std::chrono::steady_clock::now() - refused_at, least - std::chrono::milliseconds(2));
        EXPECT_EQ(asked, (std::vector<Request>{greetd::request::CreateSession{user}}));
    }

    AnswerProbe entry() { return AnswerProbe{app->widgets().entry}; }
    Gtk::Label& status() { return *app->widgets().status_label; }
    std::string status_text() { return status().get_text(); }
    bool status_is_error() { return status().has_css_class("error"); }
    bool spinning() { return app->widgets().spinner->has_css_class("spinning"); }
    std::string placeholder() { return entry().get_placeholder_text(); }
    // The first label in the window with this class; null when there is none.
    Gtk::Label* label_with_class(const char* css_class) {
        std::vector<Gtk::Widget*> pending{&window};
        while (!pending.empty()) {
            auto* widget = pending.back();
            pending.pop_back();
            if (auto* label = dynamic_cast<Gtk::Label*>(widget); label && label->has_css_class(css_class)) return label;
            for (auto* child = widget->get_first_child(); child != nullptr; child = child->get_next_sibling())
                pending.push_back(child);
        }
        return nullptr;
    }

    Gtk::Window window;
    std::vector<AppMsg> to_self;
    component::Mailbox<AppMsg> mailbox{[this](AppMsg m) { to_self.push_back(std::move(m)); }};
    std::optional<runtime::QueueReceiver<Request>> worker;
    std::unique_ptr<App> app;
    int sessions_started = 0;
    std::chrono::steady_clock::time_point last_sent;
    int shakes = 0;  // times the card took on its shake, counted as it happens
    sigc::connection shake_watch;

public:
    ~LoginScreen() override { shake_watch.disconnect(); }
};

inline const std::vector<discovery::Session> two_sessions = {session("sway", "Sway", {"sway"}),
                                                             session("weston", "Weston", {"weston", "--shell=kiosk"})};
inline const std::vector<discovery::UserEntry> alice_and_bob = {user("alice", "Alice A", 1000),
                                                                user("bob", "Bob", 1001)};

}  // namespace glimgate::testing
