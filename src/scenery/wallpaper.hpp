#pragma once
// The wallpaper behind the login card, drawn to cover its area, optionally drifting.

#include "config/config.hpp"
#include "scenery/wallpaper_geometry.hpp"

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gtkmm/drawingarea.h>
#include <sigc++/functors/slot.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>

namespace glimgate {

// Draws the image to cover the area at the current motion angle, at device pixels.
// An ordinary image is scaled once per area size, so a moving wallpaper costs one
// blit per frame, shifted by whole device pixels; a copy that would be too large is
// never made and the source is scaled by Cairo at each frame instead.
class WallpaperPainter {
public:
    // The image is shared with other windows' painters and never changed.
    WallpaperPainter(Cairo::RefPtr<Cairo::ImageSurface> image, bool ken_burns, std::shared_ptr<double> theta);
    void draw(const Cairo::RefPtr<Cairo::Context>& cr, int area_width, int area_height, int device_scale = 1);
    std::optional<WallpaperPlacement> placement(int area_width, int area_height) const;

    // For tests and benchmarks: whether the last draw used a scaled copy.
    bool drew_from_copy() const { return static_cast<bool>(scaled_); }
    PixelSize image_size() const { return {image_->get_width(), image_->get_height()}; }

private:
    bool prepare(double scale, int device_scale, PixelSize area);
    void paint_scaled(const Cairo::RefPtr<Cairo::Context>& cr, const WallpaperPlacement& where);

    Cairo::RefPtr<Cairo::ImageSurface> image_;
    bool ken_burns_;
    std::shared_ptr<double> theta_;
    Cairo::RefPtr<Cairo::ImageSurface> scaled_;  // at device pixels, for the fast path; may be image_ itself
    double prepared_scale_ = 0;
    int prepared_device_scale_ = 0;
    bool failed_ = false;
    bool drawing_ = false;
};

// An image being decoded on the runtime thread, joined on the GTK thread when it
// is first needed. Empty when no image is configured. Copies share the one decode,
// so every window showing the wallpaper costs one decode in all.
class PendingWallpaper {
public:
    struct Decoded {
        Cairo::RefPtr<Cairo::ImageSurface> image;  // null when the file could not be read
        std::string error;
    };

    PendingWallpaper() = default;

    // Starts decoding at a size that still covers `target` device pixels.
    static PendingWallpaper start(const config::Background& background, PixelSize target);
    // Runs `decode` on the runtime thread instead of reading a file.
    static PendingWallpaper start_with(std::function<Decoded()> decode);

    bool empty() const { return !shared_; }

    // Waits up to `wait` for the decode. Nothing while it is still running; a null picture
    // (after logging "failed to load wallpaper" once) when it failed. GTK thread only.
    std::optional<Cairo::RefPtr<Cairo::ImageSurface>> join(std::chrono::milliseconds wait);

private:
    struct Shared {
        std::future<Decoded> result;
        Cairo::RefPtr<Cairo::ImageSurface> image;
    };
    std::shared_ptr<Shared> shared_;
};

struct WallpaperTiming {
    // How long the first frame waits for a picture still decoding. Past it the window
    // shows its plain colour and the picture fades in when it is ready.
    std::chrono::milliseconds first_frame_wait{500};
    std::chrono::milliseconds fade_in{600};
    std::chrono::milliseconds ready_poll{40};  // how often a late picture is looked for
    MotionPacing motion;
};

// Told the picture once the area shows it (while drawing: a widget changes only later).
using PictureShown = sigc::slot<void(Cairo::RefPtr<Cairo::ImageSurface>)>;

// Installs the drawing (and, with Ken Burns, the motion) of the decode the caller started;
// without one nothing is drawn and the window colour shows. The decode is joined at the
// first draw, so the first frame shown has the picture unless it is slow to decode.
// Never fails: a bad file only logs "failed to load wallpaper".
void setup_wallpaper(const config::Background& background, PendingWallpaper pending, Gtk::DrawingArea& area,
                     WallpaperTiming timing = {}, PictureShown shown = {});

}  // namespace glimgate
