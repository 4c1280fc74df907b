#pragma once
// The [power] settings: which power actions the login screen offers, in the order written.

#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace glimgate::config {

enum class PowerAction { Suspend, Reboot, PowerOff };

inline constexpr std::array<std::pair<PowerAction, std::string_view>, 3> power_action_words{{
    {PowerAction::Suspend, "suspend"},
    {PowerAction::Reboot, "reboot"},
    {PowerAction::PowerOff, "poweroff"},
}};

// The word written in the configuration file; exact lower-case words only.
constexpr std::string_view power_action_word(PowerAction action) {
    for (const auto& [known, word] : power_action_words)
        if (known == action) return word;
    return {};
}

constexpr std::optional<PowerAction> power_action_from_word(std::string_view word) {
    for (const auto& [action, known] : power_action_words)
        if (known == word) return action;
    return std::nullopt;
}

struct Power {
    // Empty by default: the login screen shows no power button unless asked to.
    std::vector<PowerAction> actions;
};

}  // namespace glimgate::config
