#pragma once
// The login screen's input messages. The worker and the clock ticker send them from
// the runtime thread; the view's signal handlers from the GTK main thread.

#include <cstdint>
#include <string>
#include <string_view>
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
}  // namespace msg

using AppMsg = std::variant<msg::ClockTick, msg::Submit, msg::Outcome, msg::Error, msg::SessionStarted,
                            msg::SessionSelected, msg::UserSelected, msg::AutoStart, msg::Cancel>;

}  // namespace glimgate
