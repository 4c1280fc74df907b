#pragma once
// The login screen component: its model, and its reaction to every message.
// Widgets are built by the view (view.hpp); from then on only update() changes them.

#include "app/messages.hpp"
#include "discovery/sessions.hpp"
#include "discovery/users.hpp"
#include "greetd/protocol.hpp"
#include "runtime/queue.hpp"

#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace glimgate {

enum class Phase : std::uint8_t { Idle = 0, Prompting = 1, Busy = 2, Starting = 3 };

// Widgets the model changes; owned by the window's widget tree.
struct LoginWidgets {
    Gtk::Label* clock_label = nullptr;
    Gtk::Label* date_label = nullptr;
    Gtk::Label* status_label = nullptr;
    Gtk::Entry* entry = nullptr;
    Gtk::Box* card = nullptr;
    Gtk::Box* spinner = nullptr;
    Gtk::Overlay* overlay = nullptr;
    Gtk::Box* column = nullptr;
};

struct AppSettings {
    std::vector<discovery::UserEntry> users;
    std::vector<discovery::Session> sessions;
    std::string clock_format;
    std::string date_format;
    std::size_t selected_session = 0;
    // Called on SessionStarted; the shipped program quits and exits with status 0.
    std::function<void()> on_session_started;
};

class App {
public:
    using Msg = AppMsg;

    App(AppSettings settings, LoginWidgets widgets, runtime::QueueSender<greetd::Request> worker_tx);

    void update(AppMsg msg);

    Phase phase() const { return phase_; }
    const std::string& username() const { return username_; }
    std::size_t selected_user() const { return selected_user_; }
    std::size_t selected_session() const { return selected_session_; }
    const LoginWidgets& widgets() const { return widgets_; }

private:
    void handle(const msg::ClockTick&);
    void handle(const msg::Submit&);
    void handle(const msg::Outcome&);
    void handle(const msg::Error&);
    void handle(const msg::SessionStarted&);
    void handle(const msg::SessionSelected&);
    void handle(const msg::UserSelected&);
    void handle(const msg::AutoStart&);
    void handle(const msg::Cancel&);

    void on_prompt(const AuthPrompt& prompt);
    void on_success();
    void send_to_worker(greetd::Request request);
    void show_prompt(const std::string& text, bool visible);
    void reset();
    void show_error(const std::string& text);
    void clear_status();
    void lock_entry();
    void refresh_clock();

    std::string username_;
    std::vector<discovery::UserEntry> users_;
    std::vector<discovery::Session> sessions_;
    std::string clock_format_;
    std::string date_format_;
    LoginWidgets widgets_;
    runtime::QueueSender<greetd::Request> worker_tx_;
    std::size_t selected_user_ = 0;
    std::size_t selected_session_ = 0;
    bool status_sticky_ = false;
    Phase phase_ = Phase::Idle;
    std::function<void()> on_session_started_;
};

// Restarts the card's shake animation: the class goes off, back on after 10 ms, off after 420 ms more.
void shake(Gtk::Widget& widget);

}  // namespace glimgate
