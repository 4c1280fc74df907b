#include "login/app.hpp"

#include "component/widget_ref.hpp"
#include "login/spinner.hpp"
#include "login/verdict.hpp"
#include "state/choices_file.hpp"
#include <textutil/display.hpp>

#include <glibmm/main.h>
#include <gtk/gtk.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <string_view>
#include <type_traits>
#include <utility>

namespace glimgate::login {

namespace {

constexpr const char* starting_text = "Starting session\u2026";
constexpr const char* cannot_reach_text = "Cannot reach greetd";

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
      session_environment_(std::move(settings.session_environment)),
      clock_(std::move(settings.clock)),
      widgets_(std::move(widgets)),
      entry_(widgets_.entry, settings.caps_lock_warning, settings.caps_lock_on),
      worker_tx_(std::move(worker_tx)),
      selected_user_(settings.selected_user < users_.size() ? settings.selected_user : 0),
      selected_session_(settings.selected_session),
      default_session_(settings.default_session),
      last_used_offered_(settings.last_used_first),
      last_used_chosen_(settings.last_used_first),
      other_offered_(settings.other_account && !users_.empty()),
      command_offered_(settings.command_entry && widgets_.command_entry != nullptr),
      on_session_started_(std::move(settings.on_session_started)),
      on_stop_(std::move(settings.on_stop)),
      reask_delay_(settings.reask_delays.first, settings.reask_delays.longest),
      caps_lock_watch_(std::move(settings.caps_lock_watch)),
      power_(widgets_.power, settings.power_confirmation, std::move(settings.request_power)),
      accessibility_(widgets_.accessibility, std::move(settings.accessibility_effects), settings.accessibility_preset,
                     settings.screen_reader_installed),
      remember_in_(std::move(settings.remember_in)),
      remembered_(std::move(settings.remembered)) {
    // With an account list greetd is asked at once (AutoStart); until then the entry stays shut.
    if (!users_.empty()) state_.phase = phase::Busy{};
    if (sessions_.empty()) add_text(StatusText::Tone::Error, no_session_text);
    apply_state();
}

App::~App() { reask_timer_.disconnect(); }

void App::update(AppMsg msg) {
    const Phase before = phase();
    const std::string_view name = message_name(msg);
    std::visit([this](const auto& m) { handle(m); }, msg);
    if (!std::holds_alternative<msg::ClockTick>(msg) && !std::holds_alternative<msg::Edited>(msg))
        spdlog::debug("login screen handled {}: {} -> {}", name, phase_name(before), phase_name(phase()));
    apply_state();
}

// The one place where the state reaches the widgets.
void App::apply_state() {
    apply_entry();

    auto status = fit_status_texts(state_.texts);
    if (status != shown_status_) {
        auto& label = *widgets_.status_label;
        label.set_text(status.text);
        // An empty label would be announced by its type name.
        if (status.text.empty())
            gtk_accessible_update_property(GTK_ACCESSIBLE(label.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, "Status", -1);
        if (status.error) label.add_css_class("error");
        else label.remove_css_class("error");
        entry_.announce(status.text);
        shown_status_ = std::move(status);
    }

    const auto* busy = std::get_if<phase::Busy>(&state_.phase);
    const bool working = (busy && !busy->held_back) || std::holds_alternative<phase::Starting>(state_.phase);
    if (working != widgets_.spinner->has_css_class(spinning_css_class)) {
        if (working) widgets_.spinner->add_css_class(spinning_css_class);
        else widgets_.spinner->remove_css_class(spinning_css_class);
        gtk_accessible_update_state(GTK_ACCESSIBLE(widgets_.spinner->gobj()), GTK_ACCESSIBLE_STATE_HIDDEN, !working,
                                    -1);
        gtk_accessible_update_state(GTK_ACCESSIBLE(widgets_.card->gobj()), GTK_ACCESSIBLE_STATE_BUSY, working, -1);
    }
    if (widgets_.command_band && widgets_.command_band->get_reveal_child() != command_chosen_)
        widgets_.command_band->set_reveal_child(command_chosen_);

    const auto effects = std::exchange(effects_, Effects{});
    if (effects.clear_entry) entry_.clear();
    // Without selecting: keys typed ahead would be replaced by the next one.
    if (effects.focus_entry && entry_.open()) entry_.focus();
    if (effects.focus_command && widgets_.command_entry) widgets_.command_entry->grab_focus();
    if (effects.shake) shake(*widgets_.card);
}

void App::apply_entry() {
    using Kind = EntryLook::Kind;
    const bool can_start = !sessions_.empty();
    const auto plain = [](Kind kind, bool open) { return EntryLook{kind, open, {}, false}; };
    const EntryLook look = std::visit(
        Overloaded{
            [&](const phase::Idle&) { return plain(typing_name() ? Kind::Username : Kind::Password, can_start); },
            [&](const phase::Busy& busy) {
                if (busy.open_for_answer) return plain(Kind::Password, true);
                if (busy.answer_sent || typing_name()) return plain(Kind::Locked, false);
                return plain(Kind::Password, false);
            },
            [&](const phase::Prompting& prompting) {
                return EntryLook{Kind::Question, true, prompting.question, prompting.visible};
            },
            [&](const phase::Starting&) { return plain(Kind::Closed, false); },
        },
        state_.phase);
    if (look == shown_entry_) return;
    // Typed-ahead keys live on from waiting for the person into the attempt they began.
    const bool keeps_text = shown_entry_ && shown_entry_->kind == Kind::Password && look.kind == Kind::Password;
    switch (look.kind) {
        case Kind::Username: entry_.ask_username(look.open); break;
        case Kind::Password:
            if (keeps_text) entry_.set_open(look.open);
            else entry_.await_password(look.open);
            break;
        case Kind::Question:
            entry_.ask(textutil::displayable(look.question, max_prompt_characters, false), look.visible);
            break;
        case Kind::Locked:
            entry_.lock();
            // Said once as the wait begins; whatever greetd answers replaces it.
            entry_.announce(checking_text);
            break;
        case Kind::Closed: entry_.close(); break;
    }
    shown_entry_ = look;
}

void App::handle(const msg::ClockTick&) {
    if (clock_) clock_->show_time();
}

bool App::waiting_for_person() const { return std::holds_alternative<phase::Idle>(state_.phase); }

void App::handle(const msg::Submit&) {
    if (auto* busy = std::get_if<phase::Busy>(&state_.phase)) {
        // Typed ahead while greetd is asked: the answer goes out with its question.
        if (busy->open_for_answer) {
            busy->answer_typed_ahead = true;
            busy->automatic = false;
        }
        return;
    }
    if (auto* prompting = std::get_if<phase::Prompting>(&state_.phase)) {
        answer(prompting->attempt, entry_.take_answer());
        return;
    }
    if (!waiting_for_person()) return;
    if (sessions_.empty()) {
        fail(no_session_text);
        return;
    }
    if (!typing_name()) {
        // Enter begins the next attempt; what was typed answers its first question.
        const bool typed = entry_.typed_length() > 0;
        begin_attempt(Origin::Person, true);
        if (auto* busy = std::get_if<phase::Busy>(&state_.phase)) busy->answer_typed_ahead = typed;
        return;
    }
    std::string text = entry_.shown_text();
    if (text.empty()) return;
    username_ = std::move(text);
    begin_attempt(Origin::Person, false);
}

void App::handle(const msg::Edited&) {
    const auto* idle = std::get_if<phase::Idle>(&state_.phase);
    if (typing_name() || sessions_.empty() || !idle || idle->keys_kept) return;
    if (entry_.typed_length() == 0) return;
    begin_attempt(Origin::Person, true);
}

// The command is typed; the password is what comes next.
void App::handle(const msg::CommandEntered&) { effects_.focus_entry = true; }

void App::answer(AttemptId attempt, greetd::SecretText text) {
    state_.phase = phase::Busy{.attempt = attempt, .answer_sent = true};
    request(attempt, greetd::request::PostAuthMessageResponse{std::move(text)});
}

bool App::is_current(std::optional<AttemptId> attempt) const { return attempt && attempt == attempt_of(state_.phase); }

void App::handle(const msg::Outcome& outcome) {
    const auto attempt = ledger_.answered();
    if (!is_current(attempt)) {
        // The attempt ended while greetd worked on it; its session is cancelled by the request queued then.
        spdlog::debug("login screen drops greetd's answer to an attempt that has ended");
        return;
    }
    ask_again_at_once_next_time();
    worker_connects_in_ = std::chrono::milliseconds(0);  // connected: nothing is held back any more
    if (std::exchange(state_.texts_from_earlier, false)) state_.texts.clear();
    std::visit(Overloaded{[&](const AuthSuccess&) { on_success(*attempt); },
                          [&](const AuthPrompt& prompt) { on_prompt(*attempt, prompt); }},
               outcome.outcome);
}

void App::on_prompt(AttemptId attempt, const AuthPrompt& prompt) {
    switch (prompt.kind) {
        case AuthPrompt::Kind::Visible:
        case AuthPrompt::Kind::Secret: {
            const auto* busy = std::get_if<phase::Busy>(&state_.phase);
            const bool visible = prompt.kind == AuthPrompt::Kind::Visible;
            if (!visible && busy && busy->open_for_answer && busy->answer_typed_ahead) {
                answer(attempt, entry_.take_answer());
                return;
            }
            state_.phase = phase::Prompting{attempt, prompt.text, visible};
            effects_.focus_entry = true;
            return;
        }
        case AuthPrompt::Kind::Info:
            add_text(StatusText::Tone::Info, prompt.text);
            request(attempt, greetd::request::PostAuthMessageResponse{std::nullopt});
            return;
        case AuthPrompt::Kind::Error:
            add_text(StatusText::Tone::Error, prompt.text);
            effects_.shake = true;
            request(attempt, greetd::request::PostAuthMessageResponse{std::nullopt});
            return;
    }
}

void App::on_success(AttemptId attempt) {
    // Only now, after the account proved itself, may its remembered session show.
    if (last_used_chosen_) selected_session_ = remembered_or_default_session();
    if (command_chosen_) {
        // Read only now: until greetd has accepted the account the person may still be writing it.
        auto typed = typed_session_command(std::string(widgets_.command_entry->get_text()));
        if (const auto* refused = std::get_if<CommandRefused>(&typed)) {
            fail(refused->text);
            return;
        }
        // Neither type nor desktop is known of a typed command: the configured environment alone.
        start_session(attempt, {std::get<std::vector<std::string>>(std::move(typed)), session_environment_});
        return;
    }
    if (selected_session_ >= sessions_.size()) {
        fail("No session available to start");
        return;
    }
    start_session(attempt, discovery::session_start_request(sessions_[selected_session_], session_environment_));
}

void App::start_session(AttemptId attempt, discovery::StartRequest start) {
    add_text(StatusText::Tone::Info, starting_text);
    state_.phase = phase::Starting{attempt};
    request(attempt, greetd::request::StartSession{std::move(start.cmd), std::move(start.env)});
}

void App::handle(const msg::Error& error) {
    if (!error.answers_request) {
        // The worker's own first connection, which no attempt asked for: shown, and nothing more.
        state_.texts = {StatusText{StatusText::Tone::Error, error.text}};
        state_.texts_from_earlier = !waiting_for_person();
        return;
    }
    const auto attempt = ledger_.answered();
    if (!is_current(attempt)) {
        spdlog::debug("login screen drops a failure of an attempt that has ended");
        return;
    }
    on_failure(error);
}

void App::on_failure(const msg::Error& error) {
    const auto* busy = std::get_if<phase::Busy>(&state_.phase);
    const bool person_waits = !(busy && busy->automatic);
    if (error.greetd_unreachable && !typing_name() && !sessions_.empty()) {
        // No account was refused, greetd was not there: asking again by itself decides nothing for anyone.
        worker_connects_in_ = error.next_connect_in;
        const auto attempt = ledger_.begin();
        state_.phase = phase::Busy{.attempt = attempt, .open_for_answer = true, .automatic = true};
        state_.texts = {StatusText{StatusText::Tone::Error, error.text}};
        state_.texts_from_earlier = true;
        if (!request(0, greetd::request::CancelSession{})) return;
        effects_.shake = person_waits;
        effects_.focus_entry = true;
        ask_again_automatically(attempt);
        return;
    }
    if (!error.text.empty()) {
        const auto shown = verdict_text(error.text);
        if (shown != error.text) spdlog::info("greetd refused the login: {}", error.text);
        add_text(StatusText::Tone::Error, shown);
    }
    // A refusal of the screen's own attempt answers nobody: no shake.
    fail("", person_waits && !error.text.empty());
}

void App::handle(const msg::SessionStarted&) {
    const auto attempt = ledger_.answered();
    if (!is_current(attempt)) {
        spdlog::debug("login screen drops a start of an attempt that has ended");
        return;
    }
    remember_started_session();
    if (on_session_started_) on_session_started_();
}

void App::handle(const msg::SessionSelected& selected) {
    const auto picked = pick_session({sessions_.size(), last_used_offered_, command_offered_}, selected.position);
    if (std::holds_alternative<pick::Nothing>(picked)) return;
    // Closing the list leaves the focus nowhere; the line for the command is where the person goes next.
    effects_.focus_command = std::holds_alternative<pick::Typed>(picked) && !command_chosen_;
    command_chosen_ = std::holds_alternative<pick::Typed>(picked);
    const auto* listed = std::get_if<pick::Listed>(&picked);
    if (last_used_offered_) {
        last_used_chosen_ = std::holds_alternative<pick::LastUsed>(picked);
        if (last_used_chosen_) selected_session_ = default_session_;
        else if (listed) selected_session_ = listed->index;
        return;
    }
    if (!listed) return;
    // The screen's own choices arrive here too, after selected_session_ already holds them.
    const bool by_person = listed->index != selected_session_;
    selected_session_ = listed->index;
    if (by_person && !typing_name() && waiting_for_person()) begin_attempt(Origin::Person, true);
}

void App::handle(const msg::UserSelected& selected) {
    if (std::holds_alternative<phase::Starting>(state_.phase) || selected.position == selected_user_) return;
    const auto picked = pick_account(users_.size(), other_offered_, selected.position);
    if (std::holds_alternative<pick::Nothing>(picked)) return;
    end_attempt();
    selected_user_ = selected.position;
    other_chosen_ = std::holds_alternative<pick::Typed>(picked);
    // A name still to be typed: nothing remembered of an account shows until it has logged in.
    username_ = other_chosen_ ? std::string() : users_[selected_user_].name;
    select_remembered_session();
    if (!other_chosen_) {
        begin_attempt(Origin::Person, false);
        return;
    }
    // The card waits for the name, as it does without an account list.
    state_.texts.clear();
    state_.texts_from_earlier = false;
    effects_.focus_entry = true;
}

void App::handle(const msg::AutoStart&) {
    if (sessions_.empty()) {
        state_.phase = phase::Idle{};
        return;
    }
    // Only the first attempt is the screen's own to begin; the person may have begun one already.
    if (!std::holds_alternative<phase::Busy>(state_.phase) || attempt_of(state_.phase)) return;
    begin_attempt(Origin::Screen, false);
}

void App::handle(const msg::Cancel&) {
    // Escape first takes back an armed power button, and nothing else.
    if (power_.cancel()) return;
    if (std::holds_alternative<phase::Starting>(state_.phase)) return;
    if (waiting_for_person()) {
        effects_.clear_entry = true;
        return;
    }
    // The person wants a fresh start: the attempt ends here, whatever greetd is doing with it.
    end_attempt();
    state_.texts.clear();
    state_.texts_from_earlier = false;
    ask_again_at_once_next_time();
    worker_connects_in_ = std::chrono::milliseconds(0);
    effects_.focus_entry = true;
}

void App::handle(const msg::Stop& stop) {
    spdlog::info("stopping on signal {}", stop.signal);
    reask_timer_.disconnect();
    // Whatever greetd holds for this screen goes; the worker carries this out before it ends.
    send_to_worker(greetd::request::CancelSession{});
    state_.phase = phase::Idle{};
    if (on_stop_) on_stop_(stop.signal);
}

void App::handle(const msg::PowerOffered& offered) { power_.offer(offered.actions); }

void App::handle(const msg::PowerPressed& pressed) { power_.press(pressed.action); }

void App::handle(const msg::PowerAnswered& answer) { power_.answered(answer.action, answer.failure); }

void App::handle(const msg::CapsLockChanged& changed) { entry_.caps_lock_changed(changed.on); }

void App::handle(const msg::AccessibilityChosen& chosen) { accessibility_.choose(chosen.option, chosen.on); }

void App::handle(const msg::ScreenReaderShortcut&) { accessibility_.flip_screen_reader(); }

// The session this account started last, when it is still installed; else the configured default,
// never the one of the account before.
std::size_t App::remembered_or_default_session() const {
    const auto id = state::remembered_session(remembered_, username_);
    if (!id) return default_session_;
    return discovery::find_session(sessions_, *id).value_or(default_session_);
}

void App::select_remembered_session() {
    if (!remember_in_) return;
    selected_session_ = remembered_or_default_session();
    command_chosen_ = false;
    if (widgets_.session_drop_down) widgets_.session_drop_down->set_selected(static_cast<guint>(selected_session_));
}

// Only once greetd has accepted the session, and only the account and session ids.
void App::remember_started_session() {
    // A typed command is no session of the list, and typed text is never kept.
    if (!remember_in_ || command_chosen_ || selected_session_ >= sessions_.size()) return;
    if (!state::remember_login(remembered_, username_, sessions_[selected_session_].id)) return;
    if (const auto error = state::save_choices(*remember_in_, remembered_)) spdlog::warn("{}", error->text);
}

// A new attempt for username_. The person's own begins with a clean card; the screen's keeps what
// the card says until greetd's first word.
void App::begin_attempt(Origin origin, bool open_for_answer) {
    reask_timer_.disconnect();
    const auto attempt = ledger_.begin();
    state_.phase =
        phase::Busy{.attempt = attempt, .open_for_answer = open_for_answer, .automatic = origin == Origin::Screen};
    if (origin == Origin::Person) {
        state_.texts.clear();
        state_.texts_from_earlier = false;
    } else {
        state_.texts_from_earlier = !state_.texts.empty();
    }
    request(attempt, greetd::request::CreateSession{username_});
}

// Ends the attempt in progress; greetd's session for it is cancelled once the worker is free.
void App::end_attempt() {
    reask_timer_.disconnect();
    const bool live = attempt_of(state_.phase).has_value();
    state_.phase = phase::Idle{};
    if (typing_name()) username_.clear();
    if (!live) return;
    if (!send_to_worker(greetd::request::CancelSession{})) add_text(StatusText::Tone::Error, cannot_reach_text);
}

// Queues one request of `attempt`; the worker's answer to it is matched back by the ledger.
bool App::request(AttemptId attempt, greetd::Request request) {
    const bool answered = !std::holds_alternative<greetd::request::CancelSession>(request);
    if (send_to_worker(std::move(request))) {
        if (answered) ledger_.sent(attempt);
        return true;
    }
    fail(cannot_reach_text);
    return false;
}

bool App::send_to_worker(greetd::Request request) {
    spdlog::debug("login screen asks greetd: {}", greetd::request_type(request));
    return worker_tx_.send(std::move(request));
}

void App::add_text(StatusText::Tone tone, std::string text) {
    StatusText added{tone, std::move(text)};
    // Said once is enough: a failure to reach the worker is met again while the card resets.
    if (!state_.texts.empty() && state_.texts.back() == added) return;
    state_.texts.push_back(std::move(added));
}

// The attempt ends with `text` as its last word; the card then waits for the person.
void App::fail(std::string text, bool shake) {
    // Keys typed for a question that never came: still being typed, they stay for Enter; sent with
    // Enter already, they go, so the next key begins a fresh answer.
    const auto* busy = std::get_if<phase::Busy>(&state_.phase);
    const bool typed_ahead = busy && busy->open_for_answer && entry_.typed_length() > 0;
    const bool keys_kept = typed_ahead && !busy->answer_typed_ahead;
    effects_.clear_entry = typed_ahead && busy->answer_typed_ahead;
    if (!text.empty()) add_text(StatusText::Tone::Error, std::move(text));
    end_attempt();
    if (keys_kept) state_.phase = phase::Idle{.keys_kept = true};
    effects_.shake = shake;
    effects_.focus_entry = true;
}

// Only while greetd cannot be reached: held back, doubling, so an absent greetd is not hammered.
void App::ask_again_automatically(AttemptId attempt) {
    const auto paced = std::exchange(reask_at_once_, false) ? std::chrono::milliseconds(0) : reask_delay_.take();
    // Waiting here rather than in the worker keeps the spinner still while nothing is being tried.
    const auto delay = std::max(paced, std::exchange(worker_connects_in_, std::chrono::milliseconds(0)));
    if (delay.count() == 0) {
        request(attempt, greetd::request::CreateSession{username_});
        return;
    }
    auto* busy = std::get_if<phase::Busy>(&state_.phase);
    if (!busy) return;
    spdlog::debug("login screen asks greetd again in {} ms", delay.count());
    busy->held_back = true;
    reask_timer_ = Glib::signal_timeout().connect(
        [this, attempt] {
            reask_timer_.disconnect();
            if (auto* busy = std::get_if<phase::Busy>(&state_.phase); busy && busy->attempt == attempt) {
                busy->held_back = false;
                request(attempt, greetd::request::CreateSession{username_});
            }
            apply_state();
            return false;
        },
        static_cast<unsigned>(delay.count()));
}

void App::ask_again_at_once_next_time() {
    reask_at_once_ = true;
    reask_delay_.reset();
}

}  // namespace glimgate::login
