/*
 * Translates logind's answer words into a Capability and builds the texts for each action. The
 * four text functions all draw on wording, so a new action gets its texts in one place.
 */
#include "power/outcome.hpp"

#include <fmt/format.h>

namespace glimgate::power {

namespace {

// The views point at string literals, so those handed out by the functions below stay valid.
struct Wording {
    std::string_view label;
    std::string_view prompt;
    std::string_view progress;
    std::string_view verb;
};

Wording wording(PowerAction action) {
    switch (action) {
        case PowerAction::Suspend: return {"Suspend", "Press again to suspend", "Suspending\u2026", "suspend"};
        case PowerAction::Reboot: return {"Restart", "Press again to restart", "Restarting\u2026", "restart"};
        case PowerAction::PowerOff: break;
    }
    return {"Power off", "Press again to power off", "Powering off\u2026", "power off"};
}

}  // namespace

Capability parse_capability(std::string_view answer) {
    if (answer == "yes") return Capability::Yes;
    if (answer == "challenge") return Capability::Challenge;
    if (answer == "no") return Capability::No;
    if (answer == "na") return Capability::NotApplicable;
    // Matching is exact: "Yes" would end here, and is_offered gives Unknown no button.
    return Capability::Unknown;
}

std::string_view button_label(PowerAction action) { return wording(action).label; }
std::string_view confirm_prompt(PowerAction action) { return wording(action).prompt; }
std::string_view progress_text(PowerAction action) { return wording(action).progress; }

// The verb fits after "Cannot": "Cannot restart: logind is not running".
std::string failure_text(PowerAction action, const PowerFailure& failure) {
    return fmt::format("Cannot {}: {}", wording(action).verb, failure.reason);
}

}  // namespace glimgate::power
