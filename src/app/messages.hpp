#pragma once
// The login screen's input messages. The worker and the clock ticker send them from
// the runtime thread; the view's signal handlers from the GTK main thread.

#include <cstdint>
#include <string>
#include <variant>

namespace glimgate {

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
struct ClockTick {};
struct Submit {};
struct Outcome {
    AuthOutcome outcome;
};
struct Error {
    std::string text;
    // False for the worker's own connection attempt at start, which no request of the screen asked for.
    bool answers_request = true;
};
struct SessionStarted {};
struct SessionSelected {
    std::uint32_t position;
};
struct UserSelected {
    std::uint32_t position;
};
struct AutoStart {};
struct Cancel {};
}  // namespace msg

using AppMsg = std::variant<msg::ClockTick, msg::Submit, msg::Outcome, msg::Error, msg::SessionStarted,
                            msg::SessionSelected, msg::UserSelected, msg::AutoStart, msg::Cancel>;

}  // namespace glimgate
