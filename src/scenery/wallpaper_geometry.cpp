/*
 * Turns a picture's size, a screen area and the time into a scale and an offset, using plain
 * arithmetic with no shared state. Elapsed seconds become an angle, the angle becomes a placement
 * in area units, and the placement is rounded to whole device pixels. The search for the next
 * frame time runs that same chain at later and later moments until the rounded result differs. The
 * decoding helpers work on sizes alone and choose how many pixels are worth having before anything
 * is drawn.
 */
#include "scenery/wallpaper_geometry.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace glimgate {

std::optional<WallpaperPlacement> place_wallpaper(int area_width, int area_height, float image_width,
                                                  float image_height, bool ken_burns, double theta) {
    if (area_width <= 0 || area_height <= 0) return std::nullopt;
    const auto w = static_cast<float>(area_width);
    const auto h = static_cast<float>(area_height);
    const float by_width = w / image_width;
    const float by_height = h / image_height;
    float scale = std::isnan(by_width) || std::isnan(by_height) ? by_width : std::max(by_width, by_height);
    if (ken_burns) scale *= ken_burns_enlargement;

    // What the scaled picture has beyond the area: 1920x1200 shown on 1920x1080 without motion has
    // scale 1, so 0 across and 120 down.
    const float overflow_x = std::max(image_width * scale - w, 0.0f);
    const float overflow_y = std::max(image_height * scale - h, 0.0f);
    // Both factors stay within 0 to 1, so the offset lies between minus the overflow and 0 and no
    // edge of the area is uncovered. Theta counts even when ken_burns is false; that flag only
    // changes the scale.
    const float fx = 0.5f + 0.5f * static_cast<float>(std::sin(theta));
    const float fy = 0.5f + 0.5f * static_cast<float>(std::cos(0.7 * theta));
    return WallpaperPlacement{static_cast<double>(-fx * overflow_x), static_cast<double>(-fy * overflow_y),
                              static_cast<double>(scale)};
}

PixelSize decode_size(PixelSize image, PixelSize target, bool ken_burns) {
    if (image.width <= 0 || image.height <= 0) return image;
    double scale = 1.0;
    if (target.width > 0 && target.height > 0) {
        scale = std::max(static_cast<double>(target.width) / image.width,
                         static_cast<double>(target.height) / image.height);
        if (ken_burns) scale *= ken_burns_enlargement;
    }
    // The smallest limit wins: a 65534x100 image with an empty target gets 32767/65534 = 0.5 and
    // becomes 32767x50.
    scale = std::min({scale, 1.0, static_cast<double>(largest_surface_side) / std::max(image.width, image.height)});
    const auto side = [scale](int length) {
        // The tiny subtraction keeps a product a hair above 1920 from becoming 1921. The clamp
        // needs length to be at least 1, which the first check ensures.
        return std::clamp(static_cast<int>(std::ceil(length * scale - 1e-9)), 1, length);
    };
    return {side(image.width), side(image.height)};
}

bool scaled_copy_fits(PixelSize copy, PixelSize area) {
    // Room for a square or portrait-ish 4:3 picture on a wide screen, with the motion's margin.
    constexpr double most_area_multiple = 2.5;
    if (copy.width <= 0 || copy.height <= 0 || copy.width > largest_surface_side || copy.height > largest_surface_side)
        return false;
    // Multiplied as doubles, since the int product could overflow. An empty area counts as one
    // pixel.
    const double area_pixels = std::max(1.0, static_cast<double>(area.width) * area.height);
    return static_cast<double>(copy.width) * copy.height <= most_area_multiple * area_pixels;
}

double ken_burns_theta(double elapsed_seconds) {
    return std::max(elapsed_seconds, 0.0) * 2.0 * std::numbers::pi / ken_burns_period_seconds;
}

DeviceOffset device_offset(const WallpaperPlacement& placement, int device_scale) {
    const double scale = std::max(device_scale, 1);
    return {std::lround(placement.translate_x * scale), std::lround(placement.translate_y * scale)};
}

double seconds_to_next_motion_step(PixelSize area, PixelSize image, int device_scale, double elapsed_seconds,
                                   MotionPacing pacing) {
    const auto offset_at = [&](double seconds) {
        const auto placement = place_wallpaper(area.width, area.height, static_cast<float>(image.width),
                                               static_cast<float>(image.height), true, ken_burns_theta(seconds));
        return placement ? std::optional(device_offset(*placement, device_scale)) : std::nullopt;
    };
    const auto now = offset_at(elapsed_seconds);
    if (!now || pacing.resolution_seconds <= 0) return pacing.longest_seconds;
    // Tries each step in turn, so the answer is a multiple of the resolution; a resolution of 0
    // would not advance, hence the check above.
    for (double waited = pacing.resolution_seconds; waited < pacing.longest_seconds;
         waited += pacing.resolution_seconds) {
        if (offset_at(elapsed_seconds + waited) != now) return waited;
    }
    return pacing.longest_seconds;
}

int jpeg_eighths_covering(PixelSize image, PixelSize wanted) {
    for (int eighths = 1; eighths < 8; ++eighths) {
        const PixelSize size = jpeg_scaled_size(image, eighths);
        if (size.width >= wanted.width && size.height >= wanted.height) return eighths;
    }
    return 8;
}

PixelSize jpeg_scaled_size(PixelSize image, int eighths) {
    // Rounds up, so 1001 at one eighth gives 126; long long keeps the product from overflowing.
    const auto side = [eighths](int length) {
        return static_cast<int>((static_cast<long long>(length) * eighths + 7) / 8);
    };
    return {side(image.width), side(image.height)};
}

}  // namespace glimgate
