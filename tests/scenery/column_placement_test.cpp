/*
 * Exercises place_column, which sets a header (the clock) above a card and reports their
 * positions, the header's scale and whether it is shown. Without an earlier card top the two are
 * centred as one block; with one, the card stays there as long as it fits. When height runs short
 * the header shrinks or goes, so that the card stays whole.
 */
#include "scenery/column_placement.hpp"

#include <gtest/gtest.h>

using glimgate::ColumnSizes;
using glimgate::place_column;

namespace {

// A clock of 300x130 over a card of 360x330, as the default screen has them.
ColumnSizes on_screen(int width, int height, int card_height = 330) {
    return {width, height, 300, 130, 360, card_height};
}

TEST(ColumnPlacement, ClockAndCardAreCentredTogetherWhereTheyFit) {
    const auto placed = place_column(on_screen(1920, 1080), std::nullopt);
    EXPECT_EQ(placed.card_x, (1920 - 360) / 2);
    // Clock and card form a block of 130 + 330 = 460, so its top is (1080 - 460) / 2 = 310 and the
    // card starts at 440.
    EXPECT_EQ(placed.card_y, (1080 - 460) / 2 + 130);
    EXPECT_TRUE(placed.header_shown);
    EXPECT_FLOAT_EQ(placed.header_scale, 1.0F);
    EXPECT_FLOAT_EQ(placed.header_y, static_cast<float>(placed.card_y - 130));
    EXPECT_FLOAT_EQ(placed.header_x, (1920 - 300) / 2.0F);
}

TEST(ColumnPlacement, TheCardKeepsItsTopWhileItsContentsChange) {
    const auto first = place_column(on_screen(1920, 1080), std::nullopt);
    // With its top held at 440 even the 600 card ends at 1040, inside the screen; the 900 card
    // below would end at 1340, so it moves up to 180.
    for (int card_height : {280, 330, 420, 600}) {
        const auto later = place_column(on_screen(1920, 1080, card_height), first.card_y);
        EXPECT_EQ(later.card_y, first.card_y) << card_height;
        EXPECT_FLOAT_EQ(later.header_y, first.header_y) << card_height;
    }
    // Only a card that would run off the bottom moves up, as far as it must.
    const auto tall = place_column(on_screen(1920, 1080, 900), first.card_y);
    EXPECT_EQ(tall.card_y, 1080 - 900);
}

TEST(ColumnPlacement, OnSmallScreensTheClockGivesWayBeforeTheCardIsCut) {
    // Beside the 330 card, a height of 384 leaves 54 pixels for a clock of 130, too few to show
    // it, while 440 leaves 110, about 0.85 of its full size.
    const struct {
        int width, height;
        bool clock_shown;
    } screens[] = {{683, 384, false}, {640, 360, false}, {800, 440, true}, {1024, 600, true}};
    for (const auto& screen : screens) {
        SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height));
        const auto placed = place_column(on_screen(screen.width, screen.height), std::nullopt);
        EXPECT_GE(placed.card_x, 0);
        EXPECT_GE(placed.card_y, 0);
        EXPECT_LE(placed.card_y + 330, screen.height) << "the card is cut at the bottom";
        EXPECT_LE(placed.card_x + placed.card_width, screen.width);
        EXPECT_EQ(placed.header_shown, screen.clock_shown);
        if (placed.header_shown) {
            EXPECT_GE(placed.header_y, 0.0F) << "the clock is cut at the top";
            EXPECT_LE(placed.header_scale, 1.0F);
            EXPECT_GE(placed.header_scale, glimgate::smallest_header_scale);
        }
    }
}

TEST(ColumnPlacement, ACardWiderThanTheScreenIsGivenTheScreen) {
    const auto placed = place_column({300, 800, 200, 100, 360, 330}, std::nullopt);
    EXPECT_EQ(placed.card_x, 0);
    EXPECT_EQ(placed.card_width, 300);
}

}  // namespace
