/*
 * Runs the login screen as a state machine. update passes each message to its handle overload,
 * which changes the widgets and phase_ and queues requests for the greetd worker. A login goes
 * from CreateSession through prompts and their answers to StartSession, with phase_ deciding
 * whether input is taken. Failures and cancels end in reset, which drops the conversation and,
 * when users are listed, asks for a new one for the same user.
 */
#include "app/app.hpp"

#include "app/clock.hpp"
#include "app/widget_ref.hpp"

#include <glibmm/main.h>
#include <spdlog/spdlog.h>

#include <utility>

namespace glimgate {

namespace {

constexpr const char* starting_text = "Starting session\u2026";
constexpr const char* cannot_reach_text = "Cannot reach greetd";

constexpr const char* phase_name(Phase phase) {
    switch (phase) {
        case Phase::Idle: return "Idle";
        case Phase::Prompting: return "Prompting";
        case Phase::Busy: return "Busy";
        case Phase::Starting: return "Starting";
    }
    return "?";
}

// Names only: a message's payload may be an answer typed into a secret prompt.
constexpr const char* message_name(const AppMsg& msg) {
    // Indexed by the variant's position, so the names must stay in the order of AppMsg's
    // alternatives, and a new alternative needs a name here.
    constexpr const char* names[] = {"ClockTick",      "Submit",       "Outcome",   "Error", "SessionStarted",
                                     "SessionSelected", "UserSelected", "AutoStart", "Cancel"};
    return names[msg.index()];
}

// Joins several lambdas into one object whose call operators std::visit chooses between by type.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace

// Removing and adding the class in one go would leave the style unchanged, so an animation tied to
// it would not restart. The class therefore returns 10 ms later and goes again 420 ms after that.
void shake(Gtk::Widget& widget) {
    widget.remove_css_class("shake");
    Glib::signal_timeout().connect_once(
        [ref = WidgetRef(widget)] {
            gtk_widget_add_css_class(ref.get(), "shake");
            Glib::signal_timeout().connect_once([ref] { gtk_widget_remove_css_class(ref.get(), "shake"); }, 420);
        },
        10);
}

// Members are initialized in the order the class declares them: username_ has to be read from
// settings.users before users_ moves the list away, and phase_ looks at the moved-to member. With
// listed users the screen starts Busy, otherwise Idle, waiting for a typed name.
App::App(AppSettings settings, LoginWidgets widgets, runtime::QueueSender<greetd::Request> worker_tx)
    : username_(settings.users.empty() ? std::string() : settings.users.front().name),
      users_(std::move(settings.users)),
      sessions_(std::move(settings.sessions)),
      clock_format_(std::move(settings.clock_format)),
      date_format_(std::move(settings.date_format)),
      widgets_(widgets),
      worker_tx_(std::move(worker_tx)),
      selected_session_(settings.selected_session),
      phase_(users_.empty() ? Phase::Idle : Phase::Busy),
      on_session_started_(std::move(settings.on_session_started)) {}

void App::update(AppMsg msg) {
    const Phase before = phase_;
    const char* name = message_name(msg);
    std::visit([this](const auto& m) { handle(m); }, msg);
    // Clock ticks are left out so that they do not fill the log.
    if (!std::holds_alternative<msg::ClockTick>(msg))
        spdlog::debug("login screen handled {}: {} -> {}", name, phase_name(before), phase_name(phase_));
    // The spinner is derived from the phase after each message, so handlers need not touch it.
    if (phase_ == Phase::Busy || phase_ == Phase::Starting) widgets_.spinner->add_css_class("spinning");
    else widgets_.spinner->remove_css_class("spinning");
}

void App::handle(const msg::ClockTick&) { refresh_clock(); }

void App::refresh_clock() {
    widgets_.clock_label->set_text(format_now(clock_format_));
    if (!date_format_.empty()) widgets_.date_label->set_text(format_now(date_format_));
}

// The same key press means an answer while Prompting and a user name while Idle. In the other
// phases it is dropped, so a repeated press sends nothing twice. An empty answer is sent on, but
// an empty name is ignored.
void App::handle(const msg::Submit&) {
    if (phase_ == Phase::Busy || phase_ == Phase::Starting) return;
    std::string text = widgets_.entry->get_text();
    if (phase_ == Phase::Prompting) {
        // The text was copied above because locking clears the entry. Locking comes before
        // sending: a failed send calls reset, whose phase must not be overwritten afterwards.
        lock_entry();
        send_to_worker(greetd::request::PostAuthMessageResponse{std::move(text)});
        return;
    }
    if (sessions_.empty()) {
        show_error("No session found: cannot log in");
        reset();
        return;
    }
    if (text.empty()) return;
    username_ = std::move(text);
    lock_entry();
    clear_status();
    send_to_worker(greetd::request::CreateSession{username_});
}

void App::handle(const msg::Outcome& outcome) {
    std::visit(Overloaded{[this](const AuthSuccess&) { on_success(); },
                          [this](const AuthPrompt& prompt) { on_prompt(prompt); }},
               outcome.outcome);
}

void App::on_prompt(const AuthPrompt& prompt) {
    switch (prompt.kind) {
        case AuthPrompt::Kind::Visible: return show_prompt(prompt.text, true);
        case AuthPrompt::Kind::Secret: return show_prompt(prompt.text, false);
        // Info and Error messages need no typing but are still answered, with an empty response,
        // so the conversation can go on. The sticky flag keeps their text visible when the next
        // prompt arrives.
        case AuthPrompt::Kind::Info:
            widgets_.status_label->remove_css_class("error");
            widgets_.status_label->set_text(prompt.text);
            status_sticky_ = true;
            return send_to_worker(greetd::request::PostAuthMessageResponse{std::nullopt});
        case AuthPrompt::Kind::Error:
            widgets_.status_label->add_css_class("error");
            widgets_.status_label->set_text(prompt.text);
            shake(*widgets_.card);
            status_sticky_ = true;
            return send_to_worker(greetd::request::PostAuthMessageResponse{std::nullopt});
    }
}

void App::on_success() {
    // The position may be out of range, for instance when the session list is empty, so it is
    // checked before indexing.
    if (selected_session_ >= sessions_.size()) {
        send_to_worker(greetd::request::CancelSession{});
        show_error("No session available to start");
        reset();
        return;
    }
    auto start = discovery::session_start_request(sessions_[selected_session_]);
    widgets_.status_label->remove_css_class("error");
    widgets_.status_label->set_text(starting_text);
    widgets_.entry->set_sensitive(false);
    // Set before sending, so that if the worker is gone the phase chosen by reset stands.
    phase_ = Phase::Starting;
    send_to_worker(greetd::request::StartSession{std::move(start.cmd), std::move(start.env)});
}

void App::handle(const msg::Error& error) {
    widgets_.status_label->set_text(error.text);
    // An error without text clears the error style and does not shake, yet still resets the
    // conversation.
    if (error.text.empty()) {
        widgets_.status_label->remove_css_class("error");
    } else {
        widgets_.status_label->add_css_class("error");
        shake(*widgets_.card);
    }
    reset();
}

void App::handle(const msg::SessionStarted&) {
    widgets_.status_label->set_text(starting_text);
    if (on_session_started_) on_session_started_();
}

void App::handle(const msg::SessionSelected& selected) {
    // An invalid position keeps the earlier choice. The choice is read in on_success, so it can
    // change while the password is being asked for.
    if (selected.position < sessions_.size()) selected_session_ = selected.position;
}

void App::handle(const msg::UserSelected& selected) {
    // Choosing the current user again must not restart the conversation, and a session that is
    // already starting is left alone.
    if (phase_ == Phase::Starting || selected.position >= users_.size() || selected.position == selected_user_) return;
    selected_user_ = selected.position;
    username_ = users_[selected_user_].name;
    clear_status();
    widgets_.entry->set_text("");
    widgets_.entry->set_sensitive(false);
    widgets_.entry->set_placeholder_text("Password");
    phase_ = Phase::Busy;
    worker_tx_.send(greetd::request::CancelSession{});  // a gone worker is reported by the next send
    send_to_worker(greetd::request::CreateSession{username_});
}

// Opens the first conversation for username_, which the constructor took from the first listed
// user. Without sessions there is nothing to log in to, so no request is sent.
void App::handle(const msg::AutoStart&) {
    if (sessions_.empty()) {
        phase_ = Phase::Idle;
        return;
    }
    widgets_.status_label->set_text("");
    send_to_worker(greetd::request::CreateSession{username_});
}

void App::handle(const msg::Cancel&) {
    switch (phase_) {
        case Phase::Prompting:
        case Phase::Busy:
            // Cleared before reset, which may put up its own message about an unreachable worker.
            clear_status();
            reset();
            return;
        case Phase::Idle: widgets_.entry->set_text(""); return;
        case Phase::Starting: return;
    }
}

// Reports a failed send on screen and resets. reset itself must use worker_tx_ directly, or a gone
// worker would make the two call each other without end.
void App::send_to_worker(greetd::Request request) {
    if (worker_tx_.send(std::move(request))) return;
    show_error(cannot_reach_text);
    reset();
}

void App::show_error(const std::string& text) {
    widgets_.status_label->set_text(text);
    widgets_.status_label->add_css_class("error");
    shake(*widgets_.card);
}

void App::clear_status() {
    widgets_.status_label->set_text("");
    widgets_.status_label->remove_css_class("error");
    status_sticky_ = false;
}

void App::lock_entry() {
    widgets_.entry->set_text("");
    widgets_.entry->set_sensitive(false);
    phase_ = Phase::Busy;
}

void App::show_prompt(const std::string& text, bool visible) {
    // A sticky text survives one prompt: after an Info message, the first prompt keeps it and
    // drops the flag, and a second prompt clears it.
    if (!status_sticky_) {
        widgets_.status_label->remove_css_class("error");
        widgets_.status_label->set_text("");
    }
    status_sticky_ = false;
    auto& entry = *widgets_.entry;
    entry.set_visibility(visible);
    entry.set_placeholder_text(text);
    entry.set_icon_from_icon_name("dialog-password-symbolic", Gtk::Entry::IconPosition::PRIMARY);
    // An insensitive widget cannot take the focus, so this comes before grab_focus.
    entry.set_sensitive(true);
    entry.grab_focus();
    phase_ = Phase::Prompting;
}

// Ends the conversation and returns to one of two states: Idle with an empty name field when no
// users are listed, or Busy with a locked password field until a new prompt comes. The status text
// is left as the caller set it unless the cancel cannot be sent.
void App::reset() {
    auto& entry = *widgets_.entry;
    entry.set_text("");
    entry.set_visibility(true);
    status_sticky_ = false;
    const bool cancel_sent = worker_tx_.send(greetd::request::CancelSession{});
    if (!cancel_sent) {
        widgets_.status_label->set_text(cannot_reach_text);
        widgets_.status_label->add_css_class("error");
    }
    if (users_.empty()) {
        entry.set_placeholder_text("Username");
        entry.set_icon_from_icon_name("avatar-default-symbolic", Gtk::Entry::IconPosition::PRIMARY);
        // Without a session to start, the name field stays locked.
        entry.set_sensitive(!sessions_.empty());
        phase_ = Phase::Idle;
        username_.clear();
        if (!sessions_.empty()) entry.grab_focus();
        return;
    }
    entry.set_visibility(false);
    entry.set_placeholder_text("Password");
    entry.set_icon_from_icon_name("dialog-password-symbolic", Gtk::Entry::IconPosition::PRIMARY);
    entry.set_sensitive(false);
    phase_ = Phase::Busy;
    // Queued after the cancel, so the old conversation is ended before the new one is requested.
    // It is skipped if the cancel could not be sent or no session exists.
    if (cancel_sent && !sessions_.empty()) worker_tx_.send(greetd::request::CreateSession{username_});
}

}  // namespace glimgate
