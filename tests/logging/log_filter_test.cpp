/*
 * Runs parse_log_filter on directive strings and compares the filter it returns with tables of
 * expected results. The first table checks the parsed parts, the default level and the list of
 * targets; the second asks one parsed filter for the level of several targets.
 */
#include "logging/log_filter.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using glimgate::logging::parse_log_filter;
namespace level = spdlog::level;

TEST(LogFilter, DirectivesSetTheDefaultAndPerTargetLevels) {
    using Targets = std::vector<std::pair<std::string, level::level_enum>>;
    struct Case {
        // With no value, an empty string or no usable default among the items, the expected
        // default is err.
        std::optional<std::string_view> directives;
        level::level_enum default_level;
        Targets targets;
    } cases[] = {
        {std::nullopt, level::err, {}},
        {"", level::err, {}},
        {"debug", level::debug, {}},
        {"TRACE", level::trace, {}},
        {"warning", level::warn, {}},
        {"err", level::err, {}},
        {"off", level::off, {}},
        {" info , glimgate = Debug ", level::info, {{"glimgate", level::debug}}},
        {"glimgate=trace,theme=warn", level::err, {{"glimgate", level::trace}, {"theme", level::warn}}},
        // Unusable items are skipped, the rest still counts.
        {"loud,=debug,glimgate=,glimgate=loud,,info", level::info, {}},
        {"debug,info", level::info, {}},  // the last default wins
    };
    for (const auto& c : cases) {
        const auto filter = parse_log_filter(c.directives);
        // Gives the unset case a readable name in failure messages.
        const std::string shown(c.directives.value_or("(unset)"));
        EXPECT_EQ(filter.default_level, c.default_level) << shown;
        // Vector equality also fixes the order: targets stay as written, glimgate before theme.
        EXPECT_EQ(filter.targets, c.targets) << shown;
    }
}

TEST(LogFilter, ATargetTakesItsFirstLevelAndOthersTheDefault) {
    // The second glimgate item, off, must lose to debug, the reverse of the default level, where
    // the last one wins.
    const auto filter = parse_log_filter("warn,glimgate=debug,glimgate=off");
    struct Case {
        std::string_view target;
        level::level_enum level;
    } cases[] = {
        {"glimgate", level::debug},
        {"theme", level::warn},
        {"", level::warn},
        {"Glimgate", level::warn},  // targets match exactly
    };
    for (const auto& c : cases) EXPECT_EQ(filter.level_for(c.target), c.level) << c.target;
}
