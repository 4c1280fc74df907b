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

    const float overflow_x = std::max(image_width * scale - w, 0.0f);
    const float overflow_y = std::max(image_height * scale - h, 0.0f);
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
    scale = std::min({scale, 1.0, static_cast<double>(largest_surface_side) / std::max(image.width, image.height)});
    const auto side = [scale](int length) {
        return std::clamp(static_cast<int>(std::ceil(length * scale - 1e-9)), 1, length);
    };
    return {side(image.width), side(image.height)};
}

bool scaled_copy_fits(PixelSize copy, PixelSize area) {
    // Room for a square or portrait-ish 4:3 picture on a wide screen, with the motion's margin.
    constexpr double most_area_multiple = 2.5;
    if (copy.width <= 0 || copy.height <= 0 || copy.width > largest_surface_side || copy.height > largest_surface_side)
        return false;
    const double area_pixels = std::max(1.0, static_cast<double>(area.width) * area.height);
    return static_cast<double>(copy.width) * copy.height <= most_area_multiple * area_pixels;
}

double ken_burns_theta(double elapsed_seconds) {
    return std::max(elapsed_seconds, 0.0) * 2.0 * std::numbers::pi / ken_burns_period_seconds;
}

}  // namespace glimgate
