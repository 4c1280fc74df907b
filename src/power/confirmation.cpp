/*
 * Asks for a power action to be pressed twice before it is confirmed. The state goes from Idle to
 * Armed to Requested, and finish() leads back to Idle. Time comes in from the caller, so an armed
 * action lapses only when press() or expire() is called.
 */
#include "power/confirmation.hpp"

namespace glimgate::power {

Confirmation::Step Confirmation::press(PowerAction action, Clock::time_point now) {
    // Once confirmed, further presses do nothing until finish() is called.
    if (std::holds_alternative<Requested>(state_)) return Step::Ignored;
    // Expiring first makes a second press that comes too late arm the action anew instead of
    // confirming it.
    expire(now);
    const auto* armed = std::get_if<Armed>(&state_);
    if (!armed || armed->action != action) {
        state_ = Armed{action, now};
        return Step::Armed;
    }
    // An early press leaves `since` alone: with a 500 ms gap and a longer window, presses at 0,
    // 200 and 600 ms give Armed, Ignored, Confirmed.
    if (now - armed->since < limits_.min_gap) return Step::Ignored;
    state_ = Requested{action};
    return Step::Confirmed;
}

bool Confirmation::cancel() {
    if (!std::holds_alternative<Armed>(state_)) return false;
    state_ = Idle{};
    return true;
}

bool Confirmation::expire(Clock::time_point now) {
    const auto* armed = std::get_if<Armed>(&state_);
    // The deadline itself already counts as expired, so a call made exactly at deadline()
    // succeeds.
    if (!armed || now < armed->since + limits_.window) return false;
    state_ = Idle{};
    return true;
}

void Confirmation::finish() {
    if (std::holds_alternative<Requested>(state_)) state_ = Idle{};
}

std::optional<PowerAction> Confirmation::armed() const {
    if (const auto* armed = std::get_if<Armed>(&state_)) return armed->action;
    return std::nullopt;
}

std::optional<PowerAction> Confirmation::requested() const {
    if (const auto* requested = std::get_if<Requested>(&state_)) return requested->action;
    return std::nullopt;
}

std::optional<Confirmation::Clock::time_point> Confirmation::deadline() const {
    if (const auto* armed = std::get_if<Armed>(&state_)) return armed->since + limits_.window;
    return std::nullopt;
}

}  // namespace glimgate::power
