// The optional login-screen sections: power actions, remembered choices, the caps-lock warning, accessibility.
#include "config/load.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace glimgate::config;

namespace {

// Records a refusal as a failure without ending the test, then hands back defaults so that the
// caller's comparisons still run.
Config accepted(const std::string& text) {
    auto result = parse_config(text);
    if (auto* error = std::get_if<ConfigError>(&result)) ADD_FAILURE() << text << " -> " << error->description;
    return std::holds_alternative<Config>(result) ? std::get<Config>(result) : Config{};
}

}  // namespace

TEST(ScreenExtrasConfig, DefaultsShowNothingNewButTheCapsLockWarningAndTheAccessibilityMenu) {
    // Built without the parser, so this pins the initial values of the struct itself, which
    // sections left out of a document rely on.
    const Config c;
    EXPECT_TRUE(c.power.actions.empty());
    EXPECT_FALSE(c.remember.enabled);
    EXPECT_EQ(c.remember.directory, "/var/cache/glimgate");
    EXPECT_TRUE(c.caps_lock.warning);
    EXPECT_FALSE(c.keyboard.show_layout);
    EXPECT_TRUE(c.accessibility.menu);
    EXPECT_FALSE(c.accessibility.high_contrast);
    EXPECT_FALSE(c.accessibility.large_text);
    EXPECT_FALSE(c.accessibility.screen_reader);
}

// The order in the file is kept, with no fixed ranking of the actions. Repeats are dropped and the
// first mention holds the place: reboot, reboot, suspend, reboot becomes reboot, suspend. An empty
// section and an empty list both give no actions.
TEST(ScreenExtrasConfig, PowerActionsKeepTheirWrittenOrderOnce) {
    using A = PowerAction;
    const struct {
        const char* toml;
        std::vector<A> actions;
    } cases[] = {
        {"[power]\n", {}},
        {"[power]\nactions = []\n", {}},
        {"[power]\nactions = [\"poweroff\", \"suspend\"]\n", {A::PowerOff, A::Suspend}},
        {"[power]\nactions = [\"reboot\", \"reboot\", \"suspend\", \"reboot\"]\n", {A::Reboot, A::Suspend}},
        {"[power]\nactions = [\"suspend\", \"reboot\", \"poweroff\"]\n", {A::Suspend, A::Reboot, A::PowerOff}},
    };
    for (const auto& c : cases) EXPECT_EQ(accepted(c.toml).power.actions, c.actions) << c.toml;
}

// Setting `enabled` alone must leave the directory at its default, and setting the directory needs
// no `enabled` beside it.
TEST(ScreenExtrasConfig, OtherSectionsMapKeyByKey) {
    const auto c =
        accepted("[remember]\nenabled = true\n[caps_lock]\nwarning = false\n[keyboard]\nshow_layout = true\n");
    EXPECT_TRUE(c.remember.enabled);
    EXPECT_TRUE(c.keyboard.show_layout);
    EXPECT_EQ(c.remember.directory, "/var/cache/glimgate");
    EXPECT_FALSE(c.caps_lock.warning);
    EXPECT_EQ(accepted("[remember]\ndirectory = \"/tmp/g\"\n").remember.directory, "/tmp/g");
}

TEST(ScreenExtrasConfig, AccessibilityKeysMapOneByOne) {
    // The expected values are positional: menu, high_contrast, large_text, screen_reader.
    // Reordering the fields of Accessibility would silently change what these rows mean. The menu
    // starts as true, so rows that don't mention it still expect true.
    const struct {
        const char* toml;
        Accessibility expected;
    } cases[] = {
        {"[accessibility]\n", {true, false, false, false}},
        {"[accessibility]\nmenu = false\n", {false, false, false, false}},
        {"[accessibility]\nhigh_contrast = true\n", {true, true, false, false}},
        {"[accessibility]\nlarge_text = true\n", {true, false, true, false}},
        {"[accessibility]\nscreen_reader = true\nmenu = false\n", {false, false, false, true}},
    };
    // Fields are compared one at a time so that a failure names the key that went wrong.
    for (const auto& c : cases) {
        const auto a = accepted(c.toml).accessibility;
        EXPECT_EQ(a.menu, c.expected.menu) << c.toml;
        EXPECT_EQ(a.high_contrast, c.expected.high_contrast) << c.toml;
        EXPECT_EQ(a.large_text, c.expected.large_text) << c.toml;
        EXPECT_EQ(a.screen_reader, c.expected.screen_reader) << c.toml;
    }
}

// Action words are case-sensitive and limited to the three that the message lists; one unknown
// word or a number among good ones refuses the whole list. Numbers are not read as booleans, so
// `warning = 0` is an error rather than false. A section name given a plain value, as in
// `accessibility = true`, is refused too.
TEST(ScreenExtrasConfig, WrongValuesRejectTheWholeDocument) {
    const struct {
        const char* toml;
        const char* must_mention;
    } cases[] = {
        {"[power]\nactions = [\"shutdown\"]\n", "`shutdown`"},
        {"[power]\nactions = [\"PowerOff\"]\n", "expected `suspend`, `reboot` or `poweroff`"},
        {"[power]\nactions = [\"suspend\", \"hibernate\"]\n", "power.actions"},
        {"[power]\nactions = \"poweroff\"\n", "power.actions"},
        {"[power]\nactions = [\"reboot\", 1]\n", "power.actions"},
        {"power = [\"reboot\"]\n", "power"},
        {"[remember]\nenabled = \"yes\"\n", "remember.enabled"},
        {"[remember]\ndirectory = 7\n", "remember.directory"},
        {"[caps_lock]\nwarning = 0\n", "caps_lock.warning"},
        {"[keyboard]\nshow_layout = \"yes\"\n", "keyboard.show_layout"},
        {"[accessibility]\nmenu = \"no\"\n", "accessibility.menu"},
        {"[accessibility]\nhigh_contrast = 1\n", "accessibility.high_contrast"},
        {"[accessibility]\nlarge_text = [true]\n", "accessibility.large_text"},
        {"[accessibility]\nscreen_reader = \"orca\"\n", "accessibility.screen_reader"},
        {"accessibility = true\n", "accessibility"},
    };
    for (const auto& c : cases) {
        // A valid section is appended to show that it does not rescue the document. Each row ends
        // in a line feed, so the added header starts on a line of its own and the text stays valid
        // TOML.
        auto result = parse_config(std::string(c.toml) + "[clock]\nformat = \"%T\"\n");
        // Points into `result`, which therefore has to stay alive until the description has been
        // read.
        const auto* error = std::get_if<ConfigError>(&result);
        // Has to be an ASSERT because the pointer is dereferenced next. It ends the whole test, so
        // later rows are not tried after an accepted document.
        ASSERT_NE(error, nullptr) << c.toml;
        EXPECT_NE(error->description.find(c.must_mention), std::string::npos) << error->description;
    }
}
