#include "scenery/backdrop.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace glimgate {

namespace {

// Enough samples to tell a bright tenth from a bright speck, few enough to cost nothing.
constexpr double most_samples = 40000;

const std::array<float, 256>& linear_channels() {
    static const std::array<float, 256> table = [] {
        std::array<float, 256> values{};
        for (int v = 0; v < 256; ++v) {
            const double c = v / 255.0;
            values[v] = static_cast<float>(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
        }
        return values;
    }();
    return table;
}

double srgb_value(double luminance) {
    return luminance <= 0.0031308 ? 12.92 * luminance : 1.055 * std::pow(luminance, 1.0 / 2.4) - 0.055;
}

// The image's pixels from `from` to `to` of the area, with the picture's corner between `lowest_shift`
// and `highest_shift` (negative: moved up or left) at `scale`.
std::pair<int, int> span_behind(double from, double to, double lowest_shift, double highest_shift, double scale,
                                int image_length) {
    // The scale is single precision: a pixel's edge lands a hair off a whole number.
    constexpr double hair = 1e-4;
    const double first = std::floor((from - highest_shift) / scale + hair);
    const double last = std::ceil((to - lowest_shift) / scale - hair);
    return {static_cast<int>(std::clamp(first, 0.0, static_cast<double>(image_length))),
            static_cast<int>(std::clamp(last, 0.0, static_cast<double>(image_length)))};
}

}  // namespace

std::optional<ImageRect> image_behind(AreaRect rect, PixelSize area, PixelSize image, bool ken_burns) {
    if (rect.width <= 0 || rect.height <= 0 || image.width <= 0 || image.height <= 0) return std::nullopt;
    const auto placed = place_wallpaper(area.width, area.height, static_cast<float>(image.width),
                                        static_cast<float>(image.height), ken_burns, 0.0);
    if (!placed || !(placed->scale > 0)) return std::nullopt;
    const double scale = placed->scale;
    // The motion moves the picture's corner anywhere between its overflow and zero.
    const double overflow_x = std::max(image.width * scale - area.width, 0.0);
    const double overflow_y = std::max(image.height * scale - area.height, 0.0);
    const auto [left, right] = span_behind(rect.x, rect.x + rect.width, ken_burns ? -overflow_x : placed->translate_x,
                                           ken_burns ? 0.0 : placed->translate_x, scale, image.width);
    const auto [top, bottom] = span_behind(rect.y, rect.y + rect.height, ken_burns ? -overflow_y : placed->translate_y,
                                           ken_burns ? 0.0 : placed->translate_y, scale, image.height);
    if (right <= left || bottom <= top) return std::nullopt;
    return ImageRect{left, top, right - left, bottom - top};
}

float bright_luminance(const ImagePixels& image, ImageRect region) {
    const int x0 = std::max(region.x, 0);
    const int y0 = std::max(region.y, 0);
    const int x1 = std::min(region.x + region.width, image.width);
    const int y1 = std::min(region.y + region.height, image.height);
    if (image.data == nullptr || x1 <= x0 || y1 <= y0) return 0.0F;
    const int step = std::max(1, static_cast<int>(std::ceil(std::sqrt((x1 - x0) * double(y1 - y0) / most_samples))));
    const auto& linear = linear_channels();
    std::vector<float> luminances;
    for (int y = y0; y < y1; y += step) {
        const std::uint8_t* row = image.data + static_cast<std::ptrdiff_t>(y) * image.stride;
        for (int x = x0; x < x1; x += step) {
            std::uint32_t pixel = 0;
            std::copy_n(row + static_cast<std::ptrdiff_t>(x) * 4, 4, reinterpret_cast<std::uint8_t*>(&pixel));
            // Premultiplied: a see-through part counts as the dark window behind it.
            luminances.push_back(0.2126F * linear[pixel >> 16 & 0xFF] + 0.7152F * linear[pixel >> 8 & 0xFF]
                                 + 0.0722F * linear[pixel & 0xFF]);
        }
    }
    const auto brightest_tenth = luminances.begin() + static_cast<std::ptrdiff_t>(luminances.size() * 9 / 10);
    std::nth_element(luminances.begin(), brightest_tenth, luminances.end());
    return *brightest_tenth;
}

float scrim_opacity(float luminance) {
    if (!(luminance > legible_backdrop_luminance)) return 0.0F;
    return static_cast<float>(1.0 - srgb_value(legible_backdrop_luminance) / srgb_value(std::min(luminance, 1.0F)));
}

}  // namespace glimgate
