/*
 * Works out which accessibility options can be offered, which are on, and which differ between two
 * sets of choices. all_options fixes the order in which options are offered and compared, and
 * field maps an option to its flag for both reading and writing. The screen reader counts only
 * when installed: presets and later choices both force it off otherwise.
 */
#include "login/accessibility.hpp"

#include <algorithm>
#include <array>

namespace glimgate::login {

namespace {

// An option left out here is not offered, cannot be switched on through with_choice, and goes
// unnoticed by changed_options.
constexpr std::array all_options{AccessibilityOption::HighContrast, AccessibilityOption::LargeText,
                                 AccessibilityOption::ScreenReader};

bool& field(AccessibilityChoices& choices, AccessibilityOption option) {
    switch (option) {
        case AccessibilityOption::HighContrast: return choices.high_contrast;
        case AccessibilityOption::LargeText: return choices.large_text;
        case AccessibilityOption::ScreenReader: return choices.screen_reader;
    }
    // Reached only by a value outside the enumerators; the returned reference still has to bind to
    // a flag.
    return choices.high_contrast;
}

}  // namespace

bool AccessibilityChoices::chosen(AccessibilityOption option) const {
    // field takes a mutable object, so this const one is copied first.
    auto copy = *this;
    return field(copy, option);
}

std::string_view option_label(AccessibilityOption option) {
    switch (option) {
        case AccessibilityOption::HighContrast: return "High contrast";
        case AccessibilityOption::LargeText: return "Large text";
        case AccessibilityOption::ScreenReader: return "Screen reader";
    }
    return "";
}

std::vector<AccessibilityOption> offered_options(bool screen_reader_installed) {
    std::vector<AccessibilityOption> offered;
    for (const auto option : all_options)
        if (option != AccessibilityOption::ScreenReader || screen_reader_installed) offered.push_back(option);
    return offered;
}

AccessibilityChoices preset_choices(const config::Accessibility& settings, bool screen_reader_installed) {
    return AccessibilityChoices{settings.high_contrast, settings.large_text,
                                settings.screen_reader && screen_reader_installed};
}

AccessibilityChoices with_choice(AccessibilityChoices choices, AccessibilityOption option, bool on,
                                 bool screen_reader_installed) {
    const auto offered = offered_options(screen_reader_installed);
    // Asking for a screen reader that is not installed stores false, even if the flag was true
    // before; switching an option off needs no such check.
    field(choices, option) = on && std::find(offered.begin(), offered.end(), option) != offered.end();
    return choices;
}

// The result follows all_options, not the order of the user's changes: if large text and high
// contrast both differ, high contrast comes first.
std::vector<AccessibilityOption> changed_options(const AccessibilityChoices& before,
                                                 const AccessibilityChoices& after) {
    std::vector<AccessibilityOption> changed;
    for (const auto option : all_options)
        if (before.chosen(option) != after.chosen(option)) changed.push_back(option);
    return changed;
}

}  // namespace glimgate::login
