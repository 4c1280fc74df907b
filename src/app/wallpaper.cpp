/*
 * Loads the background image and paints it over a drawing area, optionally drifting.
 * setup_wallpaper gives one shared theta to a frame callback, which advances it, and to a painter,
 * which reads it when drawing. The callback asks for a redraw once the placement has shifted
 * enough since the last one it requested.
 */
#include "app/wallpaper.hpp"

#include "app/wallpaper_geometry.hpp"
#include "app/widget_ref.hpp"

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gdkmm/general.h>
#include <gdkmm/pixbuf.h>
#include <spdlog/spdlog.h>

#include <cmath>
#include <memory>
#include <optional>

namespace glimgate {

namespace {

// A quarter of a pixel: a smaller shift of a photograph is not visible.
bool moved_visibly(const std::optional<WallpaperPlacement>& before, const WallpaperPlacement& now) {
    constexpr double threshold = 0.25;
    // With no earlier placement the first one counts as moved, and so does any change of scale.
    // The axes are judged separately: a shift of 0.2 on both is skipped, 0.25 on one is not.
    return !before || before->scale != now.scale || std::abs(before->translate_x - now.translate_x) >= threshold ||
           std::abs(before->translate_y - now.translate_y) >= threshold;
}

Glib::RefPtr<Gdk::Pixbuf> load_image(const std::string& path) {
    // A C string ends at its first NUL, so such a path would name a different, shorter file.
    if (path.find('\0') != std::string::npos) {
        spdlog::warn("failed to load wallpaper err=\"path contains a NUL byte\"");
        return {};
    }
    try {
        return Gdk::Pixbuf::create_from_file(path);
    } catch (const Glib::Error& error) {
        spdlog::warn("failed to load wallpaper err=\"{}\"", error.what());
    }
    return {};
}

}  // namespace

// The image must not be null. The sizes are read from image_, which is declared first and so
// already holds the image moved out of the parameter.
WallpaperPainter::WallpaperPainter(Glib::RefPtr<Gdk::Pixbuf> image, bool ken_burns, std::shared_ptr<double> theta)
    : image_(std::move(image)),
      width_(static_cast<float>(image_->get_width())),
      height_(static_cast<float>(image_->get_height())),
      ken_burns_(ken_burns),
      theta_(std::move(theta)) {}

void WallpaperPainter::draw(const Cairo::RefPtr<Cairo::Context>& cr, int area_width, int area_height) {
    if (drawing_) return;
    drawing_ = true;
    const auto placement = place_wallpaper(area_width, area_height, width_, height_, ken_burns_, *theta_);
    if (placement) {
        cr->set_source(scaled_for(placement->scale), placement->translate_x, placement->translate_y);
        cr->paint();
    }
    drawing_ = false;
}

const Cairo::RefPtr<Cairo::ImageSurface>& WallpaperPainter::scaled_for(double scale) {
    if (!scaled_ || scale != scaled_scale_) {
        // Rounded up so the copy does not fall short by a fraction of a pixel: 1000 * 0.3337 =
        // 333.7 gives 334. Cairo needs at least one pixel to paint from.
        const int w = std::max(1, static_cast<int>(std::ceil(width_ * scale)));
        const int h = std::max(1, static_cast<int>(std::ceil(height_ * scale)));
        scaled_ = Cairo::ImageSurface::create(Cairo::Surface::Format::RGB24, w, h);
        auto cr = Cairo::Context::create(scaled_);
        // The scale has to be set before the source, because cairo fixes a source to the
        // coordinates in force when it is set.
        cr->scale(scale, scale);
        Gdk::Cairo::set_source_pixbuf(cr, image_, 0, 0);
        cr->paint();
        scaled_scale_ = scale;
    }
    return scaled_;
}

void setup_wallpaper(const config::Background& background, Gtk::DrawingArea& area, Gtk::Window& window) {
    if (background.mode != config::BackgroundMode::Image || background.path.empty()) return;
    auto image = load_image(background.path);
    if (!image || image->get_width() <= 0 || image->get_height() <= 0) return;

    auto theta = std::make_shared<double>(0.0);
    auto painter = std::make_shared<WallpaperPainter>(image, background.ken_burns, theta);
    area.set_draw_func([painter](const Cairo::RefPtr<Cairo::Context>& cr, int w, int h) { painter->draw(cr, w, h); });
    if (!background.ken_burns) return;

    const gint64 start = g_get_monotonic_time();
    const auto width = static_cast<float>(image->get_width());
    const auto height = static_cast<float>(image->get_height());
    auto last_drawn = std::make_shared<std::optional<WallpaperPlacement>>();
    window.add_tick_callback([=, area_ref = WidgetRef(area)](const Glib::RefPtr<Gdk::FrameClock>&) {
        const double elapsed = static_cast<double>(g_get_monotonic_time() - start) / 1e6;
        *theta = ken_burns_theta(elapsed);
        // The drift is a few pixels a second: repainting the whole window for a
        // shift nobody can see would cost most of the CPU at an idle login screen.
        const auto placement = place_wallpaper(gtk_widget_get_width(area_ref.get()),
                                               gtk_widget_get_height(area_ref.get()), width, height, true, *theta);
        // The comparison is with the last requested placement, not the previous frame, so small
        // shifts add up: at 0.1 a frame, the third frame redraws. An empty area stores no
        // placement, which makes the next real one count as moved.
        if (placement && !moved_visibly(*last_drawn, *placement)) return true;
        *last_drawn = placement;
        gtk_widget_queue_draw(area_ref.get());
        return true;
    });
}

}  // namespace glimgate
