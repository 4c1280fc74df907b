#pragma once
// Press twice to act, so that a stray click never suspends, restarts or powers off.
//
// The first press arms a button (the screen shows confirm_prompt); a second press of the
// same button within the window confirms. A second press sooner than min_gap is a bounce
// or a reflexive double click and is ignored. Escape, the window running out, or a press
// of another button (which arms that one instead) disarm. Once confirmed, presses are
// ignored until the screen reports the request finished.

#include "config/power.hpp"

#include <chrono>
#include <optional>
#include <variant>

namespace glimgate::power {

using config::PowerAction;

class Confirmation {
public:
    using Clock = std::chrono::steady_clock;

    struct Limits {
        std::chrono::milliseconds window{4000};
        std::chrono::milliseconds min_gap{400};  // GTK's default double-click time
    };

    enum class Step { Ignored, Armed, Confirmed };

    explicit Confirmation(Limits limits) : limits_(limits) {}
    Confirmation() : Confirmation(Limits{}) {}

    Step press(PowerAction action, Clock::time_point now);
    // Escape. True when an armed button was disarmed.
    bool cancel();
    // True when the armed button's window has run out by now; it is then disarmed.
    bool expire(Clock::time_point now);
    // The confirmed request was accepted or failed.
    void finish();

    std::optional<PowerAction> armed() const;
    std::optional<PowerAction> requested() const;
    // When the armed button lapses; nothing when none is armed.
    std::optional<Clock::time_point> deadline() const;

private:
    struct Idle {};
    struct Armed {
        PowerAction action;
        Clock::time_point since;
    };
    struct Requested {
        PowerAction action;
    };

    Limits limits_;
    std::variant<Idle, Armed, Requested> state_;
};

}  // namespace glimgate::power
