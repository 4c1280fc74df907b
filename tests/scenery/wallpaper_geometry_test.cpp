/*
 * Checks the arithmetic that places a wallpaper over an area, picks the size to decode it at,
 * decides whether a scaled copy is worth keeping, and times the slow motion. Elapsed seconds
 * become an angle through ken_burns_theta, place_wallpaper turns the angle into a scale and an
 * offset, and device_offset reduces that to whole device pixels. The last test chains these over a
 * whole period to show that frames are asked for when the picture reaches another pixel.
 */
#include "scenery/wallpaper_geometry.hpp"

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

    // The larger ratio wins, 1920 / 1000 = 1.92 over 1.08, so the picture becomes 1920 high and
    // its top 1920 - 1080 = 840 pixels are hidden.
    auto square = place_wallpaper(1920, 1080, 1000, 1000, false, 0);
    ASSERT_TRUE(square);
    EXPECT_NEAR(square->scale, 1.92, 1e-6);
    EXPECT_DOUBLE_EQ(square->translate_x, 0.0);
    EXPECT_NEAR(square->translate_y, -840.0, 1e-3);  // bottom part visible
}

TEST(WallpaperGeometry, KenBurnsEnlargesAndFollowsTheAngle) {
    const double s = 1.92 * 1.06;
    // The overflow is what the motion can travel through: the scale is 2.0352, leaving 115.2
    // pixels across and 955.2 down. At angle 0 the picture is centred across, at -57.6, and
    // aligned to the bottom.
    const double ox = 1000 * s - 1920, oy = 1000 * s - 1080;
    auto start = place_wallpaper(1920, 1080, 1000, 1000, true, 0);
    ASSERT_TRUE(start);
    EXPECT_NEAR(start->scale, s, 1e-5);
    EXPECT_NEAR(start->translate_x, -0.5 * ox, 1e-2);
    EXPECT_NEAR(start->translate_y, -oy, 1e-2);

    const double quarter = ken_burns_theta(22.5);
    EXPECT_NEAR(quarter, std::numbers::pi / 2, 1e-12);
    auto later = place_wallpaper(1920, 1080, 1000, 1000, true, quarter);
    ASSERT_TRUE(later);
    EXPECT_NEAR(later->translate_x, -ox, 1e-2);  // fx = 1
    // The vertical part runs at 0.7 of the angle, so when the horizontal one reaches its end this
    // one is still under way: about 0.727 of 955.2, or -694.4.
    EXPECT_NEAR(later->translate_y, -(0.5 + 0.5 * std::cos(0.7 * quarter)) * oy, 1e-2);
}

TEST(WallpaperGeometry, EmptyAreasDrawNothingAndTimeNeverRunsBackwards) {
    EXPECT_FALSE(place_wallpaper(0, 1080, 100, 100, false, 0));
    EXPECT_FALSE(place_wallpaper(1920, -1, 100, 100, true, 0));
    EXPECT_EQ(ken_burns_theta(-5), 0.0);
    // A full period gives 2 pi and not 0. With the vertical factor of 0.7 a return to 0 would
    // jump, as cos(1.4 pi) is about -0.31 but cos(0) is 1.
    EXPECT_NEAR(ken_burns_theta(90), 2 * std::numbers::pi, 1e-12);
}

TEST(WallpaperGeometry, DecodesAtTheSizeThatStillCoversTheScreen) {
    using glimgate::decode_size;
    using glimgate::PixelSize;
    struct Case {
        const char* name;
        PixelSize image;
        PixelSize target;
        bool ken_burns;
        PixelSize expected;
    };
    // Motion raises 1920 to 2035.2 and 1080 to 1144.8, rounded up to 2036 and 1145. In the last
    // case the long side is held to 32767, Cairo's limit for an image surface, and 100 shrinks by
    // the same ratio to about 82.
    const Case cases[] = {
        {"4K onto 1080p", {3840, 2160}, {1920, 1080}, false, {1920, 1080}},
        {"4K onto 1080p, enlarged for motion", {3840, 2160}, {1920, 1080}, true, {2036, 1145}},
        {"4K onto a scale-2 1080p screen keeps every pixel", {3840, 2160}, {3840, 2160}, false, {3840, 2160}},
        {"a square covers by width", {3000, 3000}, {1920, 1080}, false, {1920, 1920}},
        {"a small picture is never enlarged", {800, 600}, {1920, 1080}, false, {800, 600}},
        {"unknown screen keeps the picture", {3840, 2160}, {0, 0}, true, {3840, 2160}},
        {"a longer side than a surface may hold is shortened", {100, 40000}, {1920, 1080}, false, {82, 32767}},
    };
    for (const auto& c : cases) {
        const auto size = decode_size(c.image, c.target, c.ken_burns);
        EXPECT_NEAR(size.width, c.expected.width, 1) << c.name;
        EXPECT_NEAR(size.height, c.expected.height, 1) << c.name;
    }
}

TEST(WallpaperGeometry, OnlyOrdinaryCopiesAreKept) {
    using glimgate::PixelSize;
    using glimgate::scaled_copy_fits;
    const PixelSize screen{1920, 1080};
    EXPECT_TRUE(scaled_copy_fits({2036, 1145}, screen)) << "a moving 16:9 picture";
    EXPECT_TRUE(scaled_copy_fits({1920, 1920}, screen)) << "a square picture";
    EXPECT_TRUE(scaled_copy_fits({3840, 2160}, {3840, 2160})) << "at device pixels on a scale-2 screen";
    EXPECT_FALSE(scaled_copy_fits({1920, 192000}, screen)) << "a 100x10000 picture: longer than a surface";
    // A length of 30720 is still below Cairo's 32767, so a check on length alone would let this
    // through; it covers more than 21 times the screen's area.
    EXPECT_FALSE(scaled_copy_fits({5120, 30720}, {5120, 1440})) << "a 1000x6000 picture on a wide screen";
    EXPECT_FALSE(scaled_copy_fits({0, 1080}, screen));
}

TEST(WallpaperGeometry, MovingPictureIsDrawnWhenItReachesAnotherDevicePixel) {
    using glimgate::device_offset;
    using glimgate::PixelSize;
    using glimgate::seconds_to_next_motion_step;
    struct Case {
        const char* name;
        PixelSize area;
        PixelSize image;
        int device_scale;
        double elapsed;
        double longest;  // the wait for one device pixel at the motion's speed there
    };
    // A 1080p screen overflows by 115 x 65 px with the motion's margin: up to 4 px a second across.
    const Case cases[] = {
        {"fastest across, 4 px a second", {1920, 1080}, {2036, 1145}, 1, 0.0, 0.26},
        {"twice as many device pixels", {1920, 1080}, {2036, 1145}, 2, 0.0, 0.13},
        {"a 4K picture moves alike", {1920, 1080}, {3840, 2160}, 1, 0.0, 0.26},
        {"turning across, 1.4 px a second down", {1920, 1080}, {2036, 1145}, 1, 22.5, 0.72},
        {"nothing drawn: look again in a second", {0, 0}, {2036, 1145}, 1, 3.0, 1.0},
    };
    for (const auto& c : cases) {
        const double wait = seconds_to_next_motion_step(c.area, c.image, c.device_scale, c.elapsed);
        EXPECT_GT(wait, 0.0) << c.name;
        EXPECT_LE(wait, c.longest) << c.name;
    }

    // Over a whole period: each step lands on another pixel, no sooner than it must, and no
    // step jumps more than one device pixel each way, so the motion stays even.
    const PixelSize area{1920, 1080}, image{2036, 1145};
    // Dereferencing the placement is valid because area and image are not empty; place_wallpaper
    // returns no value for an empty area.
    const auto offset_at = [&](double seconds) {
        return device_offset(
            *place_wallpaper(area.width, area.height, image.width, image.height, true, ken_burns_theta(seconds)), 1);
    };
    int frames = 0;
    for (double t = 0; t < glimgate::ken_burns_period_seconds; ++frames) {
        const double wait = seconds_to_next_motion_step(area, image, 1, t);
        const auto before = offset_at(t), after = offset_at(t + wait);
        // A wait of one second may be just the cap, after which the pixel need not have changed,
        // so only shorter waits must land on a new one.
        if (wait < 1.0) {
            // This must be an ASSERT: a wait of zero would leave t where it is, and ending the
            // test here keeps the loop from running forever.
            ASSERT_NE(after, before) << "at " << t;
            // The offset is still the old one 1/120 second before the wait ends, so the wake-up
            // comes no more than that after the change.
            EXPECT_EQ(offset_at(t + wait - 1.0 / 120), before) << "at " << t;
        }
        EXPECT_LE(std::abs(after.x - before.x), 1) << "at " << t;
        EXPECT_LE(std::abs(after.y - before.y), 1) << "at " << t;
        t += wait;
    }
    // About one frame per pixel travelled (2 x 115 + 2 x 65 over a period), not 60 a second.
    EXPECT_GT(frames, 250);
    // At 60 frames a second the 90 seconds would take 5400 frames, far beyond this limit.
    EXPECT_LT(frames, 400);
}
