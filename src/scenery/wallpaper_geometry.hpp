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

struct PixelSize {
    int width;
    int height;
};

// Cairo and pixman refuse image surfaces longer than this on a side.
inline constexpr int largest_surface_side = 32767;

// The size to decode an image at so that it still covers `target` device pixels
// (enlarged for Ken Burns motion): never larger than the image, never longer than
// a surface may be. An empty target keeps the image's size (within that limit).
PixelSize decode_size(PixelSize image, PixelSize target, bool ken_burns);

// Whether a scaled copy of this size may be kept for an area of `area` device
// pixels. Ordinary pictures fit; a copy of a very long or very enlarged one would
// take hundreds of megabytes and is drawn by scaling the source at each frame.
bool scaled_copy_fits(PixelSize copy, PixelSize area);

// The motion angle after `elapsed_seconds` (negative counts as 0).
double ken_burns_theta(double elapsed_seconds);

// The picture's top-left corner in whole device pixels. A picture shifted by whole
// pixels is copied rather than filtered, and only a change of this is worth a frame.
struct DeviceOffset {
    long x;
    long y;
    bool operator==(const DeviceOffset&) const = default;
};
DeviceOffset device_offset(const WallpaperPlacement& placement, int device_scale);

// When the moving picture should be drawn next.
struct MotionPacing {
    double resolution_seconds = 1.0 / 120;  // how finely the motion is followed
    double longest_seconds = 1.0;           // the next look when it is still
};

// Seconds from `elapsed_seconds` until the moving picture's device offset next changes,
// so frames follow the motion's own pace rather than the display's refresh: the picture
// drifts a few pixels a second. `pacing.longest_seconds` when it does not change by then
// (or nothing is drawn).
double seconds_to_next_motion_step(PixelSize area, PixelSize image, int device_scale, double elapsed_seconds,
                                   MotionPacing pacing = {});

// libjpeg decodes at eighths of the stored size. The fewest eighths (1 to 8) whose
// picture still covers `wanted` pixels on both sides; 8 when even the whole does not.
int jpeg_eighths_covering(PixelSize image, PixelSize wanted);

// The size libjpeg gives an image decoded at `eighths`/8.
PixelSize jpeg_scaled_size(PixelSize image, int eighths);

}  // namespace glimgate
