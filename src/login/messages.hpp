#pragma once
// The login screen's input messages. The worker and the clock ticker send them from
// the runtime thread; the view's signal handlers from the GTK main thread.

#include "config/power.hpp"
#include "login/accessibility.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace glimgate::login {

struct AuthPrompt {
    enum class Kind { Visible, Secret, Info, Error };
    Kind kind;
    std::string text;
    bool operator==(const AuthPrompt&) const = default;
};

struct AuthSuccess {
    bool operator==(const AuthSuccess&) const = default;
};

using AuthOutcome = std::variant<AuthSuccess, AuthPrompt>;

namespace msg {
// Each message carries its name for the debug log: only the name, as a payload may be an answer
// typed into a secret prompt.
struct ClockTick {
    static constexpr std::string_view name = "ClockTick";
};
struct Submit {
    static constexpr std::string_view name = "Submit";
};
struct Outcome {
    static constexpr std::string_view name = "Outcome";
    AuthOutcome outcome;
};
struct Error {
    static constexpr std::string_view name = "Error";
    std::string text;
    // False for the worker's own connection attempt at start, which no request of the screen asked for.
    bool answers_request = true;
    // How long the worker holds back its next connect; a re-ask sent sooner would only wait there.
    std::chrono::milliseconds next_connect_in{0};
    // greetd could not be reached at all: no account was refused, and asking again is paced.
    bool greetd_unreachable = false;
};
struct SessionStarted {
    static constexpr std::string_view name = "SessionStarted";
};
struct SessionSelected {
    static constexpr std::string_view name = "SessionSelected";
    std::uint32_t position;
};
struct UserSelected {
    static constexpr std::string_view name = "UserSelected";
    std::uint32_t position;
};
struct AutoStart {
    static constexpr std::string_view name = "AutoStart";
};
struct Cancel {
    static constexpr std::string_view name = "Cancel";
};
// The configured power actions logind offers, once it has answered about every one of them.
struct PowerOffered {
    static constexpr std::string_view name = "PowerOffered";
    std::vector<config::PowerAction> actions;
};
struct PowerPressed {
    static constexpr std::string_view name = "PowerPressed";
    config::PowerAction action;
};
// logind's answer to a confirmed action: nothing when it accepted, the text to show when not.
struct PowerAnswered {
    static constexpr std::string_view name = "PowerAnswered";
    config::PowerAction action;
    std::optional<std::string> failure;
};
struct CapsLockChanged {
    static constexpr std::string_view name = "CapsLockChanged";
    bool on;
};
// The person typed into the entry.
struct Edited {
    static constexpr std::string_view name = "Edited";
};
// Enter in the entry for the command that starts the session.
struct CommandEntered {
    static constexpr std::string_view name = "CommandEntered";
};
// The process was asked to stop by this signal.
struct Stop {
    static constexpr std::string_view name = "Stop";
    int signal;
};
// A toggle of the accessibility menu was turned on or off.
struct AccessibilityChosen {
    static constexpr std::string_view name = "AccessibilityChosen";
    AccessibilityOption option;
    bool on;
};
// Super+Alt+S: the screen reader on if it was off, off if it was on.
struct ScreenReaderShortcut {
    static constexpr std::string_view name = "ScreenReaderShortcut";
};
}  // namespace msg

using AppMsg = std::variant<msg::ClockTick, msg::Submit, msg::Outcome, msg::Error, msg::SessionStarted,
                            msg::SessionSelected, msg::UserSelected, msg::AutoStart, msg::Cancel, msg::PowerOffered,
                            msg::PowerPressed, msg::PowerAnswered, msg::CapsLockChanged, msg::Edited,
                            msg::CommandEntered, msg::Stop, msg::AccessibilityChosen, msg::ScreenReaderShortcut>;

}  // namespace glimgate::login
