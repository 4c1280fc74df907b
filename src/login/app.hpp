#pragma once
// The login screen component: its model, and its reaction to every message.
// Widgets are built by the view (view.hpp); from then on only update() changes them.

#include "discovery/sessions.hpp"
#include "discovery/users.hpp"
#include "greetd/protocol.hpp"
#include "login/accessibility_menu.hpp"
#include "login/caps_lock.hpp"
#include "login/list_picks.hpp"
#include "login/login_entry.hpp"
#include "login/messages.hpp"
#include "login/power_buttons.hpp"
#include "login/screen_state.hpp"
#include "runtime/doubling_delay.hpp"
#include "runtime/queue.hpp"
#include "scenery/clock_display.hpp"
#include "state/remembered.hpp"

#include <gtkmm/box.h>
#include <gtkmm/dropdown.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/revealer.h>
#include <sigc++/connection.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimgate::login {

inline constexpr const char* no_session_text = "No session found: cannot log in";
// What the busy indicator is called while greetd works.
inline constexpr const char* checking_text = "Checking\u2026";
// First in the session list when a typed account's session is remembered: which session that is
// shows only once the account has logged in.
inline constexpr const char* last_used_text = "Last used";

// Widgets the model changes; owned by the window's widget tree.
struct LoginWidgets {
    Gtk::Label* status_label = nullptr;
    AnswerField entry;
    Gtk::Box* card = nullptr;
    Gtk::Box* spinner = nullptr;
    Gtk::DropDown* session_drop_down = nullptr;  // none without sessions
    Gtk::Entry* command_entry = nullptr;         // only where a typed command is offered
    Gtk::Revealer* command_band = nullptr;       // holds it, open while command_entry_text is chosen
    PowerWidgets power;
    AccessibilityWidgets accessibility;
};

// What the entry is set up for. Set up anew only when this changes, since that also empties it.
struct EntryLook {
    enum class Kind { Username, Password, Question, Locked, Closed };
    Kind kind = Kind::Closed;
    bool open = false;
    std::string question;
    bool visible = false;
    bool operator==(const EntryLook&) const = default;
};

// Asking greetd again by itself while it cannot be reached: held back by these delays, doubling.
struct ReaskDelays {
    std::chrono::milliseconds first{1000};
    std::chrono::milliseconds longest{10000};
};

struct AppSettings {
    std::vector<discovery::UserEntry> users;
    std::vector<discovery::Session> sessions;
    std::vector<std::string> session_environment;  // added to every session's own
    std::shared_ptr<ClockDisplay> clock;           // every window's clock, shown anew on each ClockTick; may be null
    std::size_t selected_user = 0;
    std::size_t selected_session = 0;
    std::size_t default_session = 0;  // for an account without a remembered session
    // The session list starts with last_used_text (typed account names with remembering).
    bool last_used_first = false;
    // The account list ends with other_account_text, where a name that is not listed is typed.
    bool other_account = false;
    // The session list ends with command_entry_text, where the command that starts the session is typed.
    bool command_entry = false;
    // Called on SessionStarted; the shipped program quits and exits with status 0.
    std::function<void()> on_session_started;
    // Called on Stop, once greetd's session has been asked to end.
    std::function<void(int signal)> on_stop;
    ReaskDelays reask_delays;

    bool caps_lock_warning = true;
    bool caps_lock_on = false;
    // Kept for the screen's life; reports changes as CapsLockChanged.
    std::unique_ptr<CapsLockWatch> caps_lock_watch;

    power::Confirmation::Limits power_confirmation;
    // Asks logind for a confirmed action; the answer arrives as PowerAnswered.
    std::function<void(config::PowerAction)> request_power;

    AccessibilityEffects accessibility_effects;
    AccessibilityChoices accessibility_preset;
    bool screen_reader_installed = false;

    // Set when choices are remembered: where, and what was remembered so far.
    std::optional<std::filesystem::path> remember_in;
    state::RememberedChoices remembered;
};

class App {
public:
    using Msg = AppMsg;

    App(AppSettings settings, LoginWidgets widgets, runtime::QueueSender<greetd::Request> worker_tx);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    void update(AppMsg msg);

    Phase phase() const { return phase_of(state_.phase); }
    const ScreenState& state() const { return state_; }
    const std::string& username() const { return username_; }
    const LoginWidgets& widgets() const { return widgets_; }
    // True while an automatic re-ask is held back; the card then waits without a spinner.
    bool waiting_to_ask_again() const { return reask_timer_.connected(); }
    std::size_t selected_session() const { return selected_session_; }
    bool caps_lock_warning_shown() const { return entry_.caps_lock_warning_shown(); }
    const AccessibilityChoices& accessibility() const { return accessibility_.choices(); }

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
    void handle(const msg::PowerOffered&);
    void handle(const msg::PowerPressed&);
    void handle(const msg::PowerAnswered&);
    void handle(const msg::CapsLockChanged&);
    void handle(const msg::Edited&);
    void handle(const msg::CommandEntered&);
    void handle(const msg::Stop&);
    void handle(const msg::AccessibilityChosen&);
    void handle(const msg::ScreenReaderShortcut&);

    // Effects of one update that are events rather than states.
    struct Effects {
        bool shake = false;
        bool focus_entry = false;
        bool clear_entry = false;
        bool focus_command = false;
    };

    bool is_current(std::optional<AttemptId> attempt) const;
    void on_prompt(AttemptId attempt, const AuthPrompt& prompt);
    void on_success(AttemptId attempt);
    void start_session(AttemptId attempt, discovery::StartRequest start);
    void on_failure(const msg::Error& error);
    void answer(AttemptId attempt, greetd::SecretText text);
    enum class Origin { Person, Screen };
    void begin_attempt(Origin origin, bool open_for_answer);
    void end_attempt();
    bool request(AttemptId attempt, greetd::Request request);
    bool send_to_worker(greetd::Request request);
    void add_text(StatusText::Tone tone, std::string text);
    void fail(std::string text, bool shake = true);
    bool waiting_for_person() const;
    // The account's name is typed into the entry: there is no account list, or "Other…" is chosen.
    bool typing_name() const { return users_.empty() || other_chosen_; }
    void ask_again_automatically(AttemptId attempt);
    void ask_again_at_once_next_time();
    void apply_state();
    void apply_entry();
    void select_remembered_session();
    std::size_t remembered_or_default_session() const;
    void remember_started_session();

    std::string username_;
    std::vector<discovery::UserEntry> users_;
    std::vector<discovery::Session> sessions_;
    std::vector<std::string> session_environment_;
    std::shared_ptr<ClockDisplay> clock_;
    LoginWidgets widgets_;
    LoginEntry entry_;
    runtime::QueueSender<greetd::Request> worker_tx_;
    std::size_t selected_user_ = 0;
    std::size_t selected_session_ = 0;
    std::size_t default_session_ = 0;
    bool last_used_offered_ = false;
    bool last_used_chosen_ = false;
    bool other_offered_ = false;
    bool other_chosen_ = false;
    bool command_offered_ = false;
    bool command_chosen_ = false;
    ScreenState state_;
    AttemptLedger ledger_;
    Effects effects_;
    std::optional<EntryLook> shown_entry_;
    std::optional<StatusView> shown_status_;
    std::function<void()> on_session_started_;
    std::function<void(int)> on_stop_;
    runtime::DoublingDelay reask_delay_;
    bool reask_at_once_ = true;
    std::chrono::milliseconds worker_connects_in_{0};
    sigc::connection reask_timer_;
    std::unique_ptr<CapsLockWatch> caps_lock_watch_;
    PowerButtons power_;
    AccessibilityMenu accessibility_;
    std::optional<std::filesystem::path> remember_in_;
    state::RememberedChoices remembered_;
};

// Restarts the card's shake animation: the class goes off, back on after 10 ms, off after 420 ms more.
void shake(Gtk::Widget& widget);

}  // namespace glimgate::login
