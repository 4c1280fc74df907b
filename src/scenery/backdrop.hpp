#pragma once
// How bright the wallpaper is right behind the clock, and how strong a darkening under the clock
// and its date line keeps them legible there. No display needed.

#include "scenery/wallpaper_geometry.hpp"

#include <cstdint>
#include <optional>

namespace glimgate {

// Cairo's 32-bit pixels (ARGB32 or RGB24), rows `stride` bytes apart.
struct ImagePixels {
    const std::uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
};

struct ImageRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const ImageRect&) const = default;
};

// A rectangle of the area the wallpaper covers, in the area's pixels.
struct AreaRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// The image's pixels that are, or with Ken Burns motion come to be, behind `rect`. Nothing when
// none are (an empty area, image or rectangle).
std::optional<ImageRect> image_behind(AreaRect rect, PixelSize area, PixelSize image, bool ken_burns);

// The WCAG relative luminance that the brightest tenth of the region's pixels reach: text over it
// must stand out from the bright parts, not from the average.
float bright_luminance(const ImagePixels& image, ImageRect region);

// White text keeps 7:1, and the date line's 80 % white 4.5:1, against a backdrop no brighter than
// this; it leaves room for the text's antialiased edges and the darkening's soft rim.
inline constexpr float legible_backdrop_luminance = 0.09F;

// The opacity of black over a backdrop of `luminance` that darkens it to
// legible_backdrop_luminance; 0 when it is no brighter already. GTK blends in sRGB values.
float scrim_opacity(float luminance);

}  // namespace glimgate
