#pragma once
// Where the wallpaper goes: a cover scale (enlarged by 1.06 with Ken Burns motion)
// and an offset that follows the motion angle theta along a closed path.

#include <optional>

namespace glimgate {

struct WallpaperPlacement {
    double translate_x;  // applied before scaling
    double translate_y;
    double scale;
};

inline constexpr float ken_burns_enlargement = 1.06f;
inline constexpr double ken_burns_period_seconds = 90.0;

// Nothing is drawn into an empty area.
std::optional<WallpaperPlacement> place_wallpaper(int area_width, int area_height, float image_width,
                                                  float image_height, bool ken_burns, double theta);

// The motion angle after `elapsed_seconds` (negative counts as 0).
double ken_burns_theta(double elapsed_seconds);

}  // namespace glimgate
