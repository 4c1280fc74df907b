// Cost of one wallpaper frame with Ken Burns motion: a 3840x2160 image drawn to
// cover a 1920x1080 area at a moving angle.

#include "app/wallpaper.hpp"
#include "app/wallpaper_geometry.hpp"

#include <gdkmm/pixbuf.h>
#include <gdkmm/wrap_init.h>
#include <glibmm/init.h>

#include <chrono>
#include <cstdio>

int main() {
    Glib::init();
    Gdk::wrap_init();
    auto image = Gdk::Pixbuf::create(Gdk::Colorspace::RGB, false, 8, 3840, 2160);
    image->fill(0x3366aaff);
    auto theta = std::make_shared<double>(0.0);
    glimgate::WallpaperPainter painter(image, true, theta);
    auto target = Cairo::ImageSurface::create(Cairo::Surface::Format::ARGB32, 1920, 1080);
    auto cr = Cairo::Context::create(target);

    const auto first_start = std::chrono::steady_clock::now();
    painter.draw(cr, 1920, 1080);  // includes building the scaled copy
    const auto first = std::chrono::steady_clock::now() - first_start;

    constexpr int frames = 300;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
        *theta = glimgate::ken_burns_theta(i / 60.0);
        painter.draw(cr, 1920, 1080);
    }
    target->flush();
    const auto per_frame = (std::chrono::steady_clock::now() - start) / frames;
    std::printf("first draw (scales the 3840x2160 image once): %.2f ms\n",
                std::chrono::duration<double, std::milli>(first).count());
    std::printf("each later frame at 1920x1080: %.2f ms\n", std::chrono::duration<double, std::milli>(per_frame).count());
}
