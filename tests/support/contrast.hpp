#pragma once
// WCAG 2 contrast read from pictures of the screen: a text against the pixels right behind it, and
// a line (a field's border, a focus ring) against what is next to it.

#include <widget_picture.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace glimgate::testing {

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
};

// An opaque window's pixel; cairo's bytes are blue, green, red, alpha on a little-endian machine.
inline Rgb rgb_at(const Picture& picture, int x, int y) {
    const auto* p = &picture.pixels[(static_cast<std::size_t>(y) * picture.width + x) * 4];
    return {p[2], p[1], p[0]};
}

inline double relative_luminance(Rgb colour) {
    const auto linear = [](int value) {
        const double c = value / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.r) + 0.7152 * linear(colour.g) + 0.0722 * linear(colour.b);
}

inline double contrast_ratio(Rgb a, Rgb b) {
    const double la = relative_luminance(a);
    const double lb = relative_luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A rectangle of device pixels.
struct Area {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The text's contrast in `area`: `with_text` and `without_text` are the same screen with the text
// drawn and with it left out. Its core pixels (those the text changed most, at least three quarters
// of the largest change) are each compared with the pixel behind them; the result is the ratio that
// all but the lowest twentieth of them reach. Nothing when the text changed no pixel.
inline std::optional<double> text_contrast(const Picture& with_text, const Picture& without_text, Area area) {
    const int x0 = std::max(area.x, 0);
    const int y0 = std::max(area.y, 0);
    const int x1 = std::min(area.x + area.width, with_text.width);
    const int y1 = std::min(area.y + area.height, with_text.height);
    double largest_change = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            largest_change = std::max(largest_change, std::abs(relative_luminance(rgb_at(with_text, x, y))
                                                               - relative_luminance(rgb_at(without_text, x, y))));
    if (largest_change < 0.01) return std::nullopt;
    std::vector<double> ratios;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const Rgb text = rgb_at(with_text, x, y);
            const Rgb behind = rgb_at(without_text, x, y);
            if (std::abs(relative_luminance(text) - relative_luminance(behind)) >= 0.75 * largest_change)
                ratios.push_back(contrast_ratio(text, behind));
        }
    }
    const auto lowest_twentieth = ratios.begin() + static_cast<std::ptrdiff_t>(ratios.size() / 20);
    std::nth_element(ratios.begin(), lowest_twentieth, ratios.end());
    return *lowest_twentieth;
}

// A line of pixels from (x, y), `count` steps of (dx, dy).
struct Scan {
    int x = 0;
    int y = 0;
    int dx = 1;
    int dy = 0;
    int count = 0;
};

// A focus indicator across `scan`, from outside the widget inwards: the pixels whose colour changes by
// at least 3:1 when the focus arrives (`focused` against `unfocused`).
struct Ring {
    int width = 0;               // the longest run of such pixels
    double against_outside = 0;  // the run's outermost pixel against the pixel just outside it
};

inline Ring focus_ring(const Picture& focused, const Picture& unfocused, Scan scan) {
    Ring ring;
    int run = 0;
    for (int i = 0; i < scan.count; ++i) {
        const int x = scan.x + i * scan.dx;
        const int y = scan.y + i * scan.dy;
        run = contrast_ratio(rgb_at(focused, x, y), rgb_at(unfocused, x, y)) >= 3.0 ? run + 1 : 0;
        if (run <= ring.width) continue;
        ring.width = run;
        const int start = i - run + 1;
        if (start > 0)
            ring.against_outside =
                contrast_ratio(rgb_at(focused, scan.x + start * scan.dx, scan.y + start * scan.dy),
                               rgb_at(focused, scan.x + (start - 1) * scan.dx, scan.y + (start - 1) * scan.dy));
    }
    return ring;
}

// A border across `scan`, from outside the widget inwards: its most distinct pixel among the first
// `depth` of the widget against the pixel just outside the widget, the first of the scan.
inline double border_contrast(const Picture& picture, Scan scan, int depth) {
    const Rgb outside = rgb_at(picture, scan.x, scan.y);
    double best = 1.0;
    for (int i = 1; i <= depth && i < scan.count; ++i)
        best = std::max(best, contrast_ratio(rgb_at(picture, scan.x + i * scan.dx, scan.y + i * scan.dy), outside));
    return best;
}

}  // namespace glimgate::testing
