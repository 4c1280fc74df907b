#include "scenery/backdrop.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

using namespace glimgate;

namespace {

// A picture of `width` x `height` whose pixel at (x, y) is the grey `grey(x, y)`.
struct Greys {
    int width;
    int height;
    std::vector<std::uint8_t> bytes;

    Greys(int w, int h, const std::function<std::uint8_t(int, int)>& grey) : width(w), height(h), bytes(w * h * 4) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const std::uint32_t v = grey(x, y);
                const std::uint32_t pixel = 0xFF000000u | v << 16 | v << 8 | v;
                std::copy_n(reinterpret_cast<const std::uint8_t*>(&pixel), 4, &bytes[(y * w + x) * 4]);
            }
        }
    }
    ImagePixels pixels() const { return {bytes.data(), width, height, width * 4}; }
};

double srgb_luminance(double value) {
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

}  // namespace

TEST(Backdrop, TheImageBehindARectangleFollowsThePlacementAndTheMotionsPath) {
    const struct {
        const char* name;
        AreaRect rect;
        PixelSize image;
        bool ken_burns;
        std::optional<ImageRect> behind;
    } cases[] = {
        {"unscaled", {100, 50, 200, 100}, {1920, 1080}, false, ImageRect{100, 50, 200, 100}},
        // Cover scale 1.92, the picture's bottom aligned with the area's: 840 pixels shifted out at the top.
        {"scaled, still", {0, 0, 192, 108}, {1000, 1000}, false, ImageRect{0, 437, 100, 57}},
        // Scale 2.0352 with both overflows (115.2, 955.2) swept by the motion.
        {"scaled, moving", {0, 0, 192, 108}, {1000, 1000}, true, ImageRect{0, 0, 151, 523}},
        {"past the picture", {1900, 0, 100, 10}, {1920, 1080}, false, ImageRect{1900, 0, 20, 10}},
        {"empty rectangle", {10, 10, 0, 10}, {1920, 1080}, false, std::nullopt},
        {"empty picture", {10, 10, 10, 10}, {0, 1080}, false, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(image_behind(c.rect, {1920, 1080}, c.image, c.ken_burns), c.behind) << c.name;
    }
}

TEST(Backdrop, BrightnessIsThatOfTheBrightestTenthOfTheRegion) {
    const struct {
        const char* name;
        Greys picture;
        ImageRect region;
        float luminance;
    } cases[] = {
        {"white", Greys(40, 40, [](int, int) { return 255; }), {0, 0, 40, 40}, 1.0F},
        {"mid grey", Greys(40, 40, [](int, int) { return 128; }), {0, 0, 40, 40}, 0.2158F},
        {"black", Greys(40, 40, [](int, int) { return 0; }), {0, 0, 40, 40}, 0.0F},
        // A bright band through a fifth of the text counts; a bright speck does not.
        {"band", Greys(40, 40, [](int, int y) { return y < 8 ? 255 : 0; }), {0, 0, 40, 40}, 1.0F},
        {"speck", Greys(40, 40, [](int x, int y) { return x < 4 && y < 4 ? 255 : 0; }), {0, 0, 40, 40}, 0.0F},
        {"only the region", Greys(40, 40, [](int x, int) { return x < 20 ? 255 : 0; }), {20, 0, 20, 40}, 0.0F},
        {"region past the picture", Greys(40, 40, [](int, int) { return 255; }), {30, 30, 40, 40}, 1.0F},
        {"region outside", Greys(40, 40, [](int, int) { return 255; }), {50, 50, 10, 10}, 0.0F},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(bright_luminance(c.picture.pixels(), c.region), c.luminance, 1e-3) << c.name;
    }
}

// A large picture is sampled, not read whole, and still seen as it is.
TEST(Backdrop, ALargePictureIsJudgedBySamples) {
    const Greys picture(3000, 2000, [](int x, int) { return x % 2 == 0 ? 255 : 0; });
    EXPECT_NEAR(bright_luminance(picture.pixels(), {0, 0, 3000, 2000}), 1.0F, 1e-3);
}

TEST(Backdrop, TheScrimDarkensABrightBackdropToTheLegibleBrightness) {
    for (const float luminance : {0.0F, 0.05F, legible_backdrop_luminance}) {
        EXPECT_EQ(scrim_opacity(luminance), 0.0F) << luminance;
    }
    for (const float luminance : {0.12F, 0.2158F, 0.5F, 1.0F}) {
        const float opacity = scrim_opacity(luminance);
        ASSERT_GT(opacity, 0.0F) << luminance;
        // Black at this opacity over the backdrop's sRGB value, as GTK blends.
        const double value = 1.055 * std::pow(luminance, 1.0 / 2.4) - 0.055;
        EXPECT_NEAR(srgb_luminance(value * (1.0 - opacity)), legible_backdrop_luminance, 1e-3) << luminance;
    }
}
