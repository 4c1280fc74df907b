// The accessibility menu's choices: what is offered, the presets and what each toggle leaves on.
#include "login/accessibility.hpp"

#include <gtest/gtest.h>

#include <vector>

using namespace glimgate::login;
using O = AccessibilityOption;

TEST(AccessibilityChoices, TheScreenReaderIsOfferedOnlyWhereInstalled) {
    // Vectors compare in order, so this also fixes the order in which the options are offered.
    EXPECT_EQ(offered_options(true), (std::vector<O>{O::HighContrast, O::LargeText, O::ScreenReader}));
    EXPECT_EQ(offered_options(false), (std::vector<O>{O::HighContrast, O::LargeText}));
}

TEST(AccessibilityChoices, PresetsTurnOnWhatIsOffered) {
    const struct {
        // The flags are given by position, and the last three show up in the expected choices. The
        // screen reader also needs to be installed: the last row asks for it with installed false
        // and does not get it.
        glimgate::config::Accessibility settings;
        bool installed;
        AccessibilityChoices expected;
    } cases[] = {
        {{}, true, {false, false, false}},
        {{true, true, false, false}, false, {true, false, false}},
        {{true, false, true, false}, false, {false, true, false}},
        {{false, false, false, true}, true, {false, false, true}},
        {{true, true, true, true}, false, {true, true, false}},
    };
    for (const auto& c : cases) EXPECT_EQ(preset_choices(c.settings, c.installed), c.expected);
}

// Some rows start with an option already on to show that a toggle leaves the others alone: turning
// high contrast off from {true, true, false} keeps large text.
TEST(AccessibilityChoices, OneToggleChangesOneOption) {
    const struct {
        AccessibilityChoices before;
        O option;
        bool on;
        bool installed;
        AccessibilityChoices after;
        // Empty when the toggle had no effect: the option was already as asked, or it was the
        // screen reader with none installed.
        std::vector<O> changed;
    } cases[] = {
        {{}, O::HighContrast, true, false, {true, false, false}, {O::HighContrast}},
        {{true, true, false}, O::HighContrast, false, false, {false, true, false}, {O::HighContrast}},
        {{}, O::LargeText, true, true, {false, true, false}, {O::LargeText}},
        {{}, O::ScreenReader, true, true, {false, false, true}, {O::ScreenReader}},
        {{}, O::ScreenReader, true, false, {}, {}},
        {{false, false, true}, O::ScreenReader, false, true, {}, {O::ScreenReader}},
        {{true, false, false}, O::HighContrast, true, true, {true, false, false}, {}},
    };
    for (const auto& c : cases) {
        // with_choice returns the new state and leaves the old one as it was, so changed_options
        // can compare the two below.
        const auto after = with_choice(c.before, c.option, c.on, c.installed);
        EXPECT_EQ(after, c.after) << option_label(c.option) << " " << c.on;
        EXPECT_EQ(changed_options(c.before, after), c.changed) << option_label(c.option) << " " << c.on;
    }
}

TEST(AccessibilityChoices, EveryOptionHasItsOwnLabel) {
    EXPECT_EQ(option_label(O::HighContrast), "High contrast");
    EXPECT_EQ(option_label(O::LargeText), "Large text");
    EXPECT_EQ(option_label(O::ScreenReader), "Screen reader");
}
