#pragma once
// A widget as GTK draws it, read back as pixels, for tests that check what a person would see.

#include <gdkmm/texture.h>
#include <gtk/gtk.h>
#include <gtkmm/native.h>
#include <gtkmm/snapshot.h>
#include <gtkmm/widget.h>
#include <gtkmm/widgetpaintable.h>
#include <run_until.hpp>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace glimgate::testing {

// Waits until `widget` has drawn `frames` more frames.
inline bool wait_for_frames(Gtk::Widget& widget, int frames) {
    int left = frames;
    widget.add_tick_callback([&left](const Glib::RefPtr<Gdk::FrameClock>&) { return --left > 0; });
    widget.queue_draw();
    return run_until([&] { return left <= 0; });
}

// The widget as drawn: 32-bit pixels in rows (cairo's ARGB32).
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    std::uint32_t at(int x, int y) const {
        const auto* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
        return p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3];
    }
    // How many pixels of the rectangle are within `tolerance` of the colour 0xRRGGBB in every
    // channel (the bytes are cairo's: blue, green, red, alpha on a little-endian machine).
    int pixels_near(int x0, int y0, int x1, int y1, std::uint32_t rgb, int tolerance) const {
        int near = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const auto* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
                near += std::abs(p[2] - static_cast<int>(rgb >> 16 & 0xFF)) <= tolerance
                        && std::abs(p[1] - static_cast<int>(rgb >> 8 & 0xFF)) <= tolerance
                        && std::abs(p[0] - static_cast<int>(rgb & 0xFF)) <= tolerance;
            }
        }
        return near;
    }
    // How many pixels of the rectangle differ from its top-left pixel.
    int marked_pixels(int x0, int y0, int x1, int y1) const {
        int marked = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) marked += at(x, y) != at(x0, y0);
        return marked;
    }
};

// The widget's pixels on its screen, so twice its size each way at scale 2. With
// GLIMGATE_TEST_SHOTS naming a directory, the picture is also saved there as `name`.
inline Picture render(Gtk::Widget& widget, const char* name = nullptr) {
    const int scale = widget.get_scale_factor();
    const int width = widget.get_width() * scale;
    const int height = widget.get_height() * scale;
    auto paintable = Gtk::WidgetPaintable::create(widget);
    auto snapshot = Gtk::Snapshot::create();
    gtk_snapshot_scale(snapshot->gobj(), static_cast<float>(scale), static_cast<float>(scale));
    paintable->snapshot(snapshot, widget.get_width(), widget.get_height());
    GskRenderNode* node = gtk_snapshot_free_to_node(GTK_SNAPSHOT(g_object_ref(snapshot->gobj())));
    Picture picture{width, height, {}};
    if (!node) return {};  // nothing drawn yet
    GskRenderer* renderer = gtk_native_get_renderer(widget.get_native()->gobj());
    graphene_rect_t bounds;
    graphene_rect_init(&bounds, 0, 0, static_cast<float>(width), static_cast<float>(height));
    GdkTexture* texture = gsk_renderer_render_texture(renderer, node, &bounds);
    gsk_render_node_unref(node);
    picture.pixels.resize(static_cast<std::size_t>(width) * height * 4);
    gdk_texture_download(texture, picture.pixels.data(), static_cast<gsize>(width) * 4);
    if (const char* shots = std::getenv("GLIMGATE_TEST_SHOTS"); shots && *shots && name)
        gdk_texture_save_to_png(texture, (std::string(shots) + "/" + name).c_str());
    g_object_unref(texture);
    return picture;
}

}  // namespace glimgate::testing
