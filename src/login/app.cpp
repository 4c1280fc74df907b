#include "login/app.hpp"

#include "component/widget_ref.hpp"
#include "scenery/clock.hpp"
#include "state/choices_file.hpp"
#include <textutil/display.hpp>

#include <glibmm/main.h>
#include <gtk/gtk.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <string_view>
#include <type_traits>
#include <utility>

namespace glimgate {

namespace {

constexpr const char* starting_text = "Starting session\u2026";
constexpr const char* cannot_reach_text = "Cannot reach greetd";

// Enough for any real notice; more would push the card off the screen.
constexpr std::size_t max_status_characters = 300;
constexpr std::size_t max_prompt_characters = 120;

constexpr const char* phase_name(Phase phase) {
    switch (phase) {
        case Phase::Idle: return "Idle";
        case Phase::Prompting: return "Prompting";
        case Phase::Busy: return "Busy";
        case Phase::Starting: return "Starting";
    }
    return "?";
}

constexpr std::string_view message_name(const AppMsg& msg) {
    return std::visit([](const auto& m) { return std::decay_t<decltype(m)>::name; }, msg);
}

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace

void shake(Gtk::Widget& widget) {
    widget.remove_css_class("shake");
    Glib::signal_timeout().connect_once(
        [ref = strong_ref(widget)] {
            ref->add_css_class("shake");
            Glib::signal_timeout().connect_once([ref] { ref->remove_css_class("shake"); }, 420);
        },
        10);
}

App::App(AppSettings settings, LoginWidgets widgets, runtime::QueueSender<greetd::Request> worker_tx)
    : username_(settings.users.empty()                           ? std::string()
                : settings.selected_user < settings.users.size() ? settings.users[settings.selected_user].name
                                                                 : settings.users.front().name),
      users_(std::move(settings.users)),
      sessions_(std::move(settings.sessions)),
      clock_format_(std::move(settings.clock_format)),
      date_format_(std::move(settings.date_format)),
      widgets_(widgets),
      entry_(*widgets.entry, settings.caps_lock_warning, settings.caps_lock_on),
      worker_tx_(std::move(worker_tx)),
      selected_user_(settings.selected_user < users_.size() ? settings.selected_user : 0),
      selected_session_(settings.selected_session),
      default_session_(settings.default_session),
      last_used_offered_(settings.last_used_first),
      last_used_chosen_(settings.last_used_first),
      phase_(users_.empty() ? Phase::Idle : Phase::Busy),
      on_session_started_(std::move(settings.on_session_started)),
      show_time_elsewhere_(std::move(settings.show_time_elsewhere)),
      reask_delays_(settings.reask_delays),
      caps_lock_watch_(std::move(settings.caps_lock_watch)),
      power_(widgets.power, settings.power_confirmation, std::move(settings.request_power)),
      remember_in_(std::move(settings.remember_in)),
      remembered_(std::move(settings.remembered)) {
    if (users_.empty()) entry_.ask_username(!sessions_.empty());
    else entry_.await_password(false);
    if (sessions_.empty()) set_status(no_session_text, true);
}

App::~App() { reask_timer_.disconnect(); }

void App::update(AppMsg msg) {
    const Phase before = phase_;
    const std::string_view name = message_name(msg);
    std::visit([this](const auto& m) { handle(m); }, msg);
    if (!std::holds_alternative<msg::ClockTick>(msg))
        spdlog::debug("login screen handled {}: {} -> {}", name, phase_name(before), phase_name(phase_));
    sync_spinner();
}

void App::sync_spinner() {
    const bool working = (phase_ == Phase::Busy && !waiting_to_ask_again()) || phase_ == Phase::Starting;
    if (working) widgets_.spinner->add_css_class("spinning");
    else widgets_.spinner->remove_css_class("spinning");
}

void App::handle(const msg::ClockTick&) { refresh_clock(); }

void App::refresh_clock() {
    widgets_.clock_label->set_text(format_now(clock_format_));
    if (!date_format_.empty()) widgets_.date_label->set_text(format_now(date_format_));
    if (show_time_elsewhere_) show_time_elsewhere_();
}

void App::handle(const msg::Submit&) {
    if (phase_ == Phase::Busy && widgets_.entry->get_sensitive()) {
        // Typed ahead while greetd is asked again: the answer goes out with its question.
        answer_typed_ahead_ = true;
        asked_automatically_ = false;
        return;
    }
    if (phase_ == Phase::Busy || phase_ == Phase::Starting) return;
    asked_automatically_ = false;
    std::string text = widgets_.entry->get_text();
    if (phase_ == Phase::Prompting) {
        // An error kept for this question is answered now; it must not read as the verdict on this answer.
        if (widgets_.status_label->has_css_class("error")) clear_status();
        lock_entry();
        send_to_worker(greetd::request::PostAuthMessageResponse{std::move(text)});
        return;
    }
    if (sessions_.empty()) {
        fail(no_session_text);
        return;
    }
    if (text.empty()) return;
    username_ = std::move(text);
    lock_entry();
    clear_status();
    send_to_worker(greetd::request::CreateSession{username_});
}

void App::handle(const msg::Outcome& outcome) {
    const auto* prompt = std::get_if<AuthPrompt>(&outcome.outcome);
    if (!prompt || prompt->kind != AuthPrompt::Kind::Error) next_reask_delay_ = std::chrono::milliseconds(0);
    worker_connects_in_ = std::chrono::milliseconds(0);  // connected: nothing is held back any more
    std::visit(Overloaded{[this](const AuthSuccess&) { on_success(); },
                          [this](const AuthPrompt& prompt) { on_prompt(prompt); }},
               outcome.outcome);
}

void App::on_prompt(const AuthPrompt& prompt) {
    switch (prompt.kind) {
        case AuthPrompt::Kind::Visible: return show_prompt(prompt.text, true);
        case AuthPrompt::Kind::Secret: {
            const bool answered = answer_typed_ahead_;
            show_prompt(prompt.text, false);
            if (answered) handle(msg::Submit{});
            return;
        }
        case AuthPrompt::Kind::Info:
            set_status(prompt.text, false);
            status_sticky_ = true;
            return send_to_worker(greetd::request::PostAuthMessageResponse{std::nullopt});
        case AuthPrompt::Kind::Error:
            set_status(prompt.text, true);
            shake(*widgets_.card);
            status_sticky_ = true;
            return send_to_worker(greetd::request::PostAuthMessageResponse{std::nullopt});
    }
}

void App::on_success() {
    // Only now, after the account proved itself, may its remembered session show.
    if (last_used_chosen_) selected_session_ = remembered_or_default_session();
    if (selected_session_ >= sessions_.size()) {
        send_to_worker(greetd::request::CancelSession{});
        fail("No session available to start");
        return;
    }
    auto start = discovery::session_start_request(sessions_[selected_session_]);
    set_status(starting_text, false);
    entry_.close();
    phase_ = Phase::Starting;
    send_to_worker(greetd::request::StartSession{std::move(start.cmd), std::move(start.env)});
}

void App::handle(const msg::Error& error) {
    if (error.text.empty()) {
        clear_status();
        if (error.answers_request) reset();
        return;
    }
    worker_connects_in_ = error.next_connect_in;
    // The card shakes in answer to what the person did. Failures of the screen's own retries only
    // renew the text, so a card waiting for greetd stays still and costs next to nothing.
    const auto feedback = error.answers_request && !asked_automatically_ ? Feedback::Shake : Feedback::Quiet;
    // Only a failure that ended a request of this screen calls for a new start; the worker's own first
    // connection attempt answers nothing, and the request that follows it is already on its way.
    if (error.answers_request) {
        fail(error.text, feedback);
    } else {
        show_error(error.text, Feedback::Quiet);
        status_sticky_ = true;
    }
}

void App::handle(const msg::SessionStarted&) {
    set_status(starting_text, false);
    remember_started_session();
    if (on_session_started_) on_session_started_();
}

void App::handle(const msg::SessionSelected& selected) {
    if (!last_used_offered_) {
        if (selected.position < sessions_.size()) selected_session_ = selected.position;
        return;
    }
    if (selected.position > sessions_.size()) return;
    last_used_chosen_ = selected.position == 0;
    selected_session_ = last_used_chosen_ ? default_session_ : selected.position - 1;
}

void App::handle(const msg::UserSelected& selected) {
    if (phase_ == Phase::Starting || selected.position >= users_.size() || selected.position == selected_user_) return;
    selected_user_ = selected.position;
    username_ = users_[selected_user_].name;
    asked_automatically_ = false;
    select_remembered_session();
    stop_waiting_to_ask_again();
    answer_typed_ahead_ = false;
    clear_status();
    entry_.await_password(false);
    phase_ = Phase::Busy;
    worker_tx_.send(greetd::request::CancelSession{});  // a gone worker is reported by the next send
    send_to_worker(greetd::request::CreateSession{username_});
}

void App::handle(const msg::AutoStart&) {
    if (sessions_.empty()) {
        phase_ = Phase::Idle;
        return;
    }
    if (!status_sticky_) set_status("", false);
    asked_automatically_ = true;
    send_to_worker(greetd::request::CreateSession{username_});
}

void App::handle(const msg::Cancel&) {
    // Escape first takes back an armed power button, and nothing else.
    if (power_.cancel()) return;
    switch (phase_) {
        case Phase::Prompting:
        case Phase::Busy:
            clear_status();
            // The user asked for a fresh start: no holding back.
            stop_waiting_to_ask_again();
            next_reask_delay_ = std::chrono::milliseconds(0);
            worker_connects_in_ = std::chrono::milliseconds(0);
            reset();
            return;
        case Phase::Idle: entry_.clear(); return;
        case Phase::Starting: return;
    }
}

void App::handle(const msg::PowerOffered& offered) { power_.offer(offered.actions); }

void App::handle(const msg::PowerPressed& pressed) { power_.press(pressed.action); }

void App::handle(const msg::PowerAnswered& answer) { power_.answered(answer.action, answer.failure); }

void App::handle(const msg::CapsLockChanged& changed) { entry_.caps_lock_changed(changed.on); }

// The session this account started last, when it is still installed; else the configured default,
// never the one of the account before.
std::size_t App::remembered_or_default_session() const {
    const auto id = state::remembered_session(remembered_, username_);
    if (!id) return default_session_;
    const auto found =
        std::find_if(sessions_.begin(), sessions_.end(), [&](const auto& session) { return session.id == *id; });
    return found == sessions_.end() ? default_session_ : static_cast<std::size_t>(found - sessions_.begin());
}

void App::select_remembered_session() {
    if (!remember_in_) return;
    selected_session_ = remembered_or_default_session();
    if (widgets_.session_drop_down) widgets_.session_drop_down->set_selected(static_cast<guint>(selected_session_));
}

// Only once greetd has accepted the session, and only the account and session ids.
void App::remember_started_session() {
    if (!remember_in_ || selected_session_ >= sessions_.size()) return;
    if (!state::remember_login(remembered_, username_, sessions_[selected_session_].id)) return;
    if (const auto error = state::save_choices(*remember_in_, remembered_)) spdlog::warn("{}", error->text);
}

void App::send_to_worker(greetd::Request request) {
    if (worker_tx_.send(std::move(request))) return;
    fail(cannot_reach_text);
}

// The text stays through the reset and the next question, so the person can read it while answering.
void App::fail(const std::string& text, Feedback feedback) {
    show_error(text, feedback);
    reset();
    status_sticky_ = true;
}

void App::show_error(const std::string& text, Feedback feedback) {
    set_status(text, true);
    if (feedback == Feedback::Shake) shake(*widgets_.card);
}

void App::set_status(const std::string& text, bool error) {
    auto& label = *widgets_.status_label;
    label.set_text(textutil::displayable(text, max_status_characters, true));
    // An empty label would be announced by its type name.
    if (text.empty())
        gtk_accessible_update_property(GTK_ACCESSIBLE(label.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, "Status", -1);
    if (error) label.add_css_class("error");
    else label.remove_css_class("error");
}

void App::clear_status() {
    set_status("", false);
    status_sticky_ = false;
}

void App::lock_entry() {
    answer_typed_ahead_ = false;
    entry_.lock();
    phase_ = Phase::Busy;
}

void App::show_prompt(const std::string& text, bool visible) {
    if (!status_sticky_) set_status("", false);
    status_sticky_ = false;
    stop_waiting_to_ask_again();
    answer_typed_ahead_ = false;
    asked_automatically_ = false;
    entry_.ask(textutil::displayable(text, max_prompt_characters, false), visible);
    widgets_.entry->grab_focus();
    phase_ = Phase::Prompting;
}

void App::reset() {
    status_sticky_ = false;
    const bool cancel_sent = worker_tx_.send(greetd::request::CancelSession{});
    if (!cancel_sent) set_status(cannot_reach_text, true);
    if (users_.empty()) {
        entry_.ask_username(!sessions_.empty());
        phase_ = Phase::Idle;
        username_.clear();
        if (!sessions_.empty()) widgets_.entry->grab_focus();
        return;
    }
    phase_ = Phase::Busy;
    answer_typed_ahead_ = false;
    // Keys a fast typist presses before greetd's next question arrives are kept for it.
    const bool asks_again = cancel_sent && !sessions_.empty();
    entry_.await_password(asks_again);
    if (asks_again) {
        widgets_.entry->grab_focus();
        ask_again_automatically();
    }
}

// At once after greetd last answered with a question or success; held back, doubling, while it
// keeps refusing before asking anything (an account it does not know, a locked one, no greetd).
void App::ask_again_automatically() {
    stop_waiting_to_ask_again();
    const auto paced = next_reask_delay_;
    next_reask_delay_ = paced.count() == 0 ? reask_delays_.first : std::min(paced * 2, reask_delays_.longest);
    // Waiting here rather than in the worker keeps the spinner still while nothing is being tried.
    const auto delay = std::max(paced, std::exchange(worker_connects_in_, std::chrono::milliseconds(0)));
    asked_automatically_ = true;
    if (delay.count() == 0) {
        worker_tx_.send(greetd::request::CreateSession{username_});
        return;
    }
    spdlog::debug("login screen asks greetd again in {} ms", delay.count());
    reask_timer_ = Glib::signal_timeout().connect(
        [this] {
            reask_timer_.disconnect();
            send_to_worker(greetd::request::CreateSession{username_});
            sync_spinner();
            return false;
        },
        static_cast<unsigned>(delay.count()));
}

void App::stop_waiting_to_ask_again() { reask_timer_.disconnect(); }

}  // namespace glimgate
