/*
 * Checks the two halves of monitor handling as plain calculations, with no display. One chooses
 * the output for the login card and the outputs to cover with backdrops, from connector names,
 * settings and the card's present place. The other works on rectangles: whether a window stretches
 * over several monitors, and which margins confine its content to one of them.
 */
#include "monitors/monitor_plan.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using glimgate::plan_monitors;

// Monitors are given and answered as indexes into `connectors`. A connected output named in the
// settings wins over the card's present place and sets `place_card`, even when the card is already
// there; otherwise the card stays where it is. Backdrops go to the other monitors, and only once
// the card's index is known: an index of 2 in a list of two counts as unknown, so nothing is
// covered.
TEST(MonitorPlan, CardOutputAndBackdrops) {
    const std::vector<std::string> two{"HDMI-A-1", "DP-2"};
    const std::vector<std::string> three{"eDP-1", "HDMI-A-1", "DP-2"};
    struct Case {
        const char* what;
        std::vector<std::string> connectors;
        glimgate::config::Monitors settings;
        std::optional<std::size_t> card_now;
        std::optional<std::size_t> card;
        bool place_card;
        std::vector<std::size_t> backdrops;
    } cases[] = {
        {"defaults leave the card where the compositor put it", two, {}, 1, 1, false, {}},
        {"defaults before the card is shown", two, {}, std::nullopt, std::nullopt, false, {}},
        {"named output", three, {"DP-2", false, false}, 0, 2, true, {}},
        {"named output, others covered", three, {"HDMI-A-1", true, false}, 0, 1, true, {0, 2}},
        {"covered around the compositor's choice", three, {"", true, false}, 2, 2, false, {0, 1}},
        {"nothing covered before the card is shown", three, {"", true, false}, std::nullopt, std::nullopt, false, {}},
        {"an output not connected is as if unset", two, {"DP-9", true, false}, 0, 0, false, {1}},
        {"names match exactly", two, {"hdmi-a-1", false, false}, 1, 1, false, {}},
        {"a monitor gone from the list is not the card", two, {"", true, false}, 2, std::nullopt, false, {}},
        {"one monitor: nothing to cover", {"HDMI-A-1"}, {"HDMI-A-1", true, true}, 0, 0, true, {}},
        {"no monitors", {}, {"HDMI-A-1", true, false}, std::nullopt, std::nullopt, false, {}},
        {"monitors without a name are covered", {"", "DP-2", ""}, {"DP-2", true, false}, 0, 1, true, {0, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto plan = plan_monitors(c.connectors, c.settings, c.card_now);
        EXPECT_EQ(plan.card, c.card);
        EXPECT_EQ(plan.place_card, c.place_card);
        EXPECT_EQ(plan.backdrops, c.backdrops);
    }
}

TEST(MonitorPlan, WindowsStretchedOverEveryMonitor) {
    using glimgate::Area;
    // The box around both monitors is 1280 + 1920 = 3200 wide and 1080 high, the taller of the
    // two; the span and margin checks below build on these numbers.
    const std::vector<Area> side_by_side{{0, 0, 1280, 720}, {1280, 0, 1920, 1080}};
    // Both areas coincide, so the box around them is no larger than one monitor and a window
    // filling it does not count as stretched.
    const std::vector<Area> mirrored{{0, 0, 1920, 1080}, {0, 0, 1920, 1080}};
    struct Case {
        const char* what;
        int width, height;
        std::vector<Area> monitors;
        bool spans;
    } cases[] = {
        {"a window over both", 3200, 1080, side_by_side, true},
        {"a pixel short, as scaling rounds", 3199, 1079, side_by_side, true},
        {"a window on the larger monitor", 1920, 1080, side_by_side, false},
        {"a window on the smaller monitor", 1280, 720, side_by_side, false},
        {"mirrored monitors show one window on each", 1920, 1080, mirrored, false},
        {"one monitor", 1920, 1080, {{0, 0, 1920, 1080}}, false},
        {"no monitors", 1920, 1080, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(glimgate::spans_monitors(c.width, c.height, c.monitors), c.spans);
    }
    // Content centred on a monitor of a stretched window: the margins leave exactly that monitor's area.
    EXPECT_EQ(glimgate::margins_onto(side_by_side[0], side_by_side), (glimgate::Margins{0, 1920, 0, 360}));
    // Margins read left, right, top, bottom. The second monitor starts at 1280 and reaches the
    // right and bottom edges of the box, so only its left margin is not zero.
    EXPECT_EQ(glimgate::margins_onto(side_by_side[1], side_by_side), (glimgate::Margins{1280, 0, 0, 0}));
    // The box starts at y = -1080, not at zero, so the lower monitor needs a top margin of 0 -
    // (-1080) = 1080.
    const std::vector<Area> stacked_from_negative{{0, -1080, 1920, 1080}, {0, 0, 1920, 1080}};
    EXPECT_EQ(glimgate::margins_onto(stacked_from_negative[1], stacked_from_negative),
              (glimgate::Margins{0, 0, 1080, 0}));
}
