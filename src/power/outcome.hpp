#pragma once
// What logind answers about power actions, and the texts the login screen shows for them.

#include "config/power.hpp"

#include <string>
#include <string_view>

namespace glimgate::power {

using config::PowerAction;

// logind's answer to CanPowerOff, CanReboot and CanSuspend.
enum class Capability { Yes, Challenge, No, NotApplicable, Unknown };

Capability parse_capability(std::string_view answer);

// Only "yes" gets a button. "challenge" means logind would ask for a password first, and
// a login screen asks without interaction and has no agent to answer: such a press could
// only ever fail.
constexpr bool is_offered(Capability capability) { return capability == Capability::Yes; }

enum class PowerErrorKind {
    NoBus,       // the system bus cannot be reached or dropped the connection
    NotRunning,  // nobody owns org.freedesktop.login1
    NoAnswer,    // no reply within the time limit
    Refused,     // logind (or its authorization policy) said no
    Failed,      // any other error reply
};

struct PowerFailure {
    PowerErrorKind kind;
    std::string reason;  // human-readable, without the action: "logind did not answer within 10 s"
};

struct ActionAccepted {};

std::string_view button_label(PowerAction action);                          // "Power off"
std::string_view confirm_prompt(PowerAction action);                        // "Press again to power off"
std::string_view progress_text(PowerAction action);                         // "Powering off…"
std::string failure_text(PowerAction action, const PowerFailure& failure);  // "Cannot power off: …"

}  // namespace glimgate::power
