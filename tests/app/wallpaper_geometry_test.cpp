/*
 * Pins the arithmetic that makes a wallpaper cover a screen, at rest and in slow motion. The angle
 * from ken_burns_theta feeds place_wallpaper, whose optional result is asserted before it is read.
 */
#include "app/wallpaper_geometry.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using glimgate::ken_burns_theta;
using glimgate::place_wallpaper;

TEST(WallpaperGeometry, CoverScaleWithoutMotionAlignsTheBottomAndCentres) {
    auto same = place_wallpaper(1920, 1080, 1920, 1080, false, 0);
    ASSERT_TRUE(same);
    EXPECT_DOUBLE_EQ(same->scale, 1.0);
    EXPECT_DOUBLE_EQ(same->translate_x, 0.0);
    EXPECT_DOUBLE_EQ(same->translate_y, 0.0);

    // The larger ratio wins, 1920/1000 = 1.92 over 1080/1000 = 1.08. The picture becomes 1920
    // high, hence the offset 1080 - 1920 = -840.
    auto square = place_wallpaper(1920, 1080, 1000, 1000, false, 0);
    ASSERT_TRUE(square);
    EXPECT_NEAR(square->scale, 1.92, 1e-6);
    EXPECT_DOUBLE_EQ(square->translate_x, 0.0);
    EXPECT_NEAR(square->translate_y, -840.0, 1e-3);  // bottom part visible
}

TEST(WallpaperGeometry, KenBurnsEnlargesAndFollowsTheAngle) {
    const double s = 1.92 * 1.06;
    // Overflow beyond the screen at s = 2.0352: ox = 115.2 and oy = 955.2. A shift within these
    // bounds bares no edge.
    const double ox = 1000 * s - 1920, oy = 1000 * s - 1080;
    auto start = place_wallpaper(1920, 1080, 1000, 1000, true, 0);
    ASSERT_TRUE(start);
    EXPECT_NEAR(start->scale, s, 1e-5);
    EXPECT_NEAR(start->translate_x, -0.5 * ox, 1e-2);
    EXPECT_NEAR(start->translate_y, -oy, 1e-2);

    // A full turn takes 90, so 22.5 is a quarter. The vertical part runs at 0.7 of the angle and
    // gives about 0.727 of oy.
    const double quarter = ken_burns_theta(22.5);
    EXPECT_NEAR(quarter, std::numbers::pi / 2, 1e-12);
    auto later = place_wallpaper(1920, 1080, 1000, 1000, true, quarter);
    ASSERT_TRUE(later);
    EXPECT_NEAR(later->translate_x, -ox, 1e-2);  // fx = 1
    EXPECT_NEAR(later->translate_y, -(0.5 + 0.5 * std::cos(0.7 * quarter)) * oy, 1e-2);
}

TEST(WallpaperGeometry, EmptyAreasDrawNothingAndTimeNeverRunsBackwards) {
    EXPECT_FALSE(place_wallpaper(0, 1080, 100, 100, false, 0));
    EXPECT_FALSE(place_wallpaper(1920, -1, 100, 100, true, 0));
    EXPECT_EQ(ken_burns_theta(-5), 0.0);
    EXPECT_NEAR(ken_burns_theta(90), 2 * std::numbers::pi, 1e-12);
}
