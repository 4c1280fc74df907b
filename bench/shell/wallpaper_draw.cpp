// Cost of wallpaper frames with Ken Burns motion on a 1920x1080 area: the first
// draw (which builds the scaled copy) and each later frame, for a 3840x2160 image,
// the same image decoded at the size it covers the area, and a 100x10000 image
// whose copy would be too large (scaled by Cairo at each frame).

#include "scenery/wallpaper.hpp"
#include "scenery/wallpaper_geometry.hpp"

#include <cairomm/context.h>
#include <cairomm/surface.h>

#include <chrono>
#include <cstdio>

namespace {

double ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void measure(const char* name, int width, int height, int frames) {
    auto image = Cairo::ImageSurface::create(Cairo::Surface::Format::RGB24, width, height);
    auto fill = Cairo::Context::create(image);
    fill->set_source_rgb(0.2, 0.4, 0.667);
    fill->paint();
    auto theta = std::make_shared<double>(0.0);
    glimgate::WallpaperPainter painter(image, true, theta);
    auto target = Cairo::ImageSurface::create(Cairo::Surface::Format::ARGB32, 1920, 1080);
    auto cr = Cairo::Context::create(target);

    auto start = std::chrono::steady_clock::now();
    painter.draw(cr, 1920, 1080);
    const double first = ms_since(start);
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
        *theta = glimgate::ken_burns_theta(i / 60.0);
        painter.draw(cr, 1920, 1080);
    }
    target->flush();
    std::printf("%-44s first draw %8.2f ms, each later frame %6.2f ms (%s)\n", name, first, ms_since(start) / frames,
                painter.drew_from_copy() ? "scaled copy" : "scaled by Cairo");
}

}  // namespace

int main() {
    measure("3840x2160 image", 3840, 2160, 300);
    measure("decoded at size, 2036x1145", 2036, 1145, 300);
    measure("100x10000 image", 100, 10000, 30);
}
