#pragma once
// What the accessibility menu offers and what each choice leaves on: no display needed.

#include "config/accessibility.hpp"

#include <string_view>
#include <vector>

namespace glimgate::login {

enum class AccessibilityOption { HighContrast, LargeText, ScreenReader };

struct AccessibilityChoices {
    bool high_contrast = false;
    bool large_text = false;
    bool screen_reader = false;

    bool chosen(AccessibilityOption option) const;
    bool operator==(const AccessibilityChoices&) const = default;
};

// How much larger everything is drawn with large text; GNOME's own text scaling.
inline constexpr double large_text_scale = 1.25;
inline constexpr const char* accessibility_menu_label = "Accessibility";

std::string_view option_label(AccessibilityOption option);

// The menu's toggles in their order; the screen reader only where one is installed.
std::vector<AccessibilityOption> offered_options(bool screen_reader_installed);

// What the configuration turns on from the start.
AccessibilityChoices preset_choices(const config::Accessibility& settings, bool screen_reader_installed);

// `choices` with one option turned on or off; an option not offered stays off.
AccessibilityChoices with_choice(AccessibilityChoices choices, AccessibilityOption option, bool on,
                                 bool screen_reader_installed);

// The options whose state differs, in the menu's order.
std::vector<AccessibilityOption> changed_options(const AccessibilityChoices& before, const AccessibilityChoices& after);

}  // namespace glimgate::login
