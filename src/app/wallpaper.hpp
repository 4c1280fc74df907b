#pragma once
// The wallpaper behind the login card, drawn to cover its area, optionally drifting.

#include "config/config.hpp"

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gdkmm/pixbuf.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/window.h>

#include <memory>

namespace glimgate {

// Draws the image to cover the area at the current motion angle. The image is
// scaled once per area size, so a moving wallpaper costs one translated blit per
// frame instead of a full rescale of the source.
class WallpaperPainter {
public:
    WallpaperPainter(Glib::RefPtr<Gdk::Pixbuf> image, bool ken_burns, std::shared_ptr<double> theta);
    void draw(const Cairo::RefPtr<Cairo::Context>& cr, int area_width, int area_height);

private:
    const Cairo::RefPtr<Cairo::ImageSurface>& scaled_for(double scale);

    Glib::RefPtr<Gdk::Pixbuf> image_;
    float width_;
    float height_;
    bool ken_burns_;
    std::shared_ptr<double> theta_;
    Cairo::RefPtr<Cairo::ImageSurface> scaled_;
    double scaled_scale_ = 0;
    bool drawing_ = false;
};

// Loads the configured image and installs the drawing (and, with Ken Burns, the
// per-frame motion). Never fails: a bad file only logs "failed to load wallpaper".
void setup_wallpaper(const config::Background& background, Gtk::DrawingArea& area, Gtk::Window& window);

}  // namespace glimgate
