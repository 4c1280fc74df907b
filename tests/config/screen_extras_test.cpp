// The optional login-screen sections: power actions, remembered choices, the caps-lock warning.
#include "config/load.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace glimgate::config;

namespace {

Config accepted(const std::string& text) {
    auto result = parse_config(text);
    if (auto* error = std::get_if<ConfigError>(&result)) ADD_FAILURE() << text << " -> " << error->description;
    return std::holds_alternative<Config>(result) ? std::get<Config>(result) : Config{};
}

}  // namespace

TEST(ScreenExtrasConfig, DefaultsShowNothingNewButTheCapsLockWarning) {
    const Config c;
    EXPECT_TRUE(c.power.actions.empty());
    EXPECT_FALSE(c.remember.enabled);
    EXPECT_EQ(c.remember.directory, "/var/cache/glimgate");
    EXPECT_TRUE(c.caps_lock.warning);
}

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

TEST(ScreenExtrasConfig, OtherSectionsMapKeyByKey) {
    const auto c = accepted("[remember]\nenabled = true\n[caps_lock]\nwarning = false\n");
    EXPECT_TRUE(c.remember.enabled);
    EXPECT_EQ(c.remember.directory, "/var/cache/glimgate");
    EXPECT_FALSE(c.caps_lock.warning);
    EXPECT_EQ(accepted("[remember]\ndirectory = \"/tmp/g\"\n").remember.directory, "/tmp/g");
}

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
    };
    for (const auto& c : cases) {
        auto result = parse_config(std::string(c.toml) + "[clock]\nformat = \"%T\"\n");
        const auto* error = std::get_if<ConfigError>(&result);
        ASSERT_NE(error, nullptr) << c.toml;
        EXPECT_NE(error->description.find(c.must_mention), std::string::npos) << error->description;
    }
}
