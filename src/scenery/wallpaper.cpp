#include "scenery/wallpaper.hpp"

#include "component/widget_ref.hpp"
#include "runtime/runtime.hpp"

#include <asio/post.hpp>
#include <asio/use_future.hpp>
#include <cairomm/context.h>
#include <cairomm/pattern.h>
#include <cairomm/surface.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtk/gtk.h>
#include <spdlog/spdlog.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>

namespace glimgate {

namespace {

// A quarter of a pixel: a smaller shift of a photograph is not visible.
bool moved_visibly(const std::optional<WallpaperPlacement>& before, const WallpaperPlacement& now) {
    constexpr double threshold = 0.25;
    return !before || before->scale != now.scale || std::abs(before->translate_x - now.translate_x) >= threshold
           || std::abs(before->translate_y - now.translate_y) >= threshold;
}

}  // namespace

WallpaperPainter::WallpaperPainter(Cairo::RefPtr<Cairo::ImageSurface> image, bool ken_burns,
                                   std::shared_ptr<double> theta)
    : image_(std::move(image)), ken_burns_(ken_burns), theta_(std::move(theta)) {}

std::optional<WallpaperPlacement> WallpaperPainter::placement(int area_width, int area_height) const {
    return place_wallpaper(area_width, area_height, static_cast<float>(image_->get_width()),
                           static_cast<float>(image_->get_height()), ken_burns_, *theta_);
}

void WallpaperPainter::draw(const Cairo::RefPtr<Cairo::Context>& cr, int area_width, int area_height,
                            int device_scale) {
    if (drawing_ || failed_) return;
    drawing_ = true;
    device_scale = std::max(device_scale, 1);
    const auto where = placement(area_width, area_height);
    if (where && prepare(where->scale, device_scale, {area_width * device_scale, area_height * device_scale})) {
        if (scaled_) {
            // The copy is at device pixels and may be the image all windows share, so
            // it is drawn under the inverse scale rather than given a device scale.
            cr->save();
            cr->scale(1.0 / device_scale, 1.0 / device_scale);
            cr->set_source(scaled_, where->translate_x * device_scale, where->translate_y * device_scale);
            cr->paint();
            cr->restore();
        } else {
            paint_scaled(cr, *where);
        }
    }
    drawing_ = false;
}

bool WallpaperPainter::prepare(double scale, int device_scale, PixelSize area) {
    if (scale == prepared_scale_ && device_scale == prepared_device_scale_) return true;
    const PixelSize copy{static_cast<int>(std::min(std::ceil(image_->get_width() * scale * device_scale), 1e9)),
                         static_cast<int>(std::min(std::ceil(image_->get_height() * scale * device_scale), 1e9))};
    scaled_.reset();
    try {
        if (scaled_copy_fits(copy, area)) {
            if (copy.width == image_->get_width() && copy.height == image_->get_height()) {
                scaled_ = image_;  // decoded at the size it is drawn
            } else {
                scaled_ = Cairo::ImageSurface::create(image_->get_format(), copy.width, copy.height);
                auto cr = Cairo::Context::create(scaled_);
                cr->scale(scale * device_scale, scale * device_scale);
                auto pattern = Cairo::SurfacePattern::create(image_);
                pattern->set_extend(Cairo::Pattern::Extend::PAD);  // no dark fringe at the last partial pixel
                cr->set_source(pattern);
                cr->paint();
            }
        }
    } catch (const std::exception& error) {
        spdlog::warn("cannot draw wallpaper, showing the background colour err=\"{}\"", error.what());
        scaled_.reset();
        failed_ = true;
        return false;
    }
    prepared_scale_ = scale;
    prepared_device_scale_ = device_scale;
    return true;
}

void WallpaperPainter::paint_scaled(const Cairo::RefPtr<Cairo::Context>& cr, const WallpaperPlacement& where) {
    cr->save();
    cr->translate(where.translate_x, where.translate_y);
    cr->scale(where.scale, where.scale);
    auto pattern = Cairo::SurfacePattern::create(image_);
    pattern->set_filter(Cairo::SurfacePattern::Filter::GOOD);
    pattern->set_extend(Cairo::Pattern::Extend::PAD);
    cr->set_source(pattern);
    cr->paint();
    cr->restore();
}

struct PendingWallpaper::Decoded {
    Cairo::RefPtr<Cairo::ImageSurface> image;
    std::string error;
};

namespace {

// One pass from the pixbuf's bytes into Cairo's premultiplied native-endian pixels.
Cairo::RefPtr<Cairo::ImageSurface> surface_from_pixbuf(GdkPixbuf* pixbuf) {
    const int width = gdk_pixbuf_get_width(pixbuf);
    const int height = gdk_pixbuf_get_height(pixbuf);
    const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const int source_stride = gdk_pixbuf_get_rowstride(pixbuf);
    const guint8* source = gdk_pixbuf_read_pixels(pixbuf);
    auto surface = Cairo::ImageSurface::create(alpha ? Cairo::Surface::Format::ARGB32 : Cairo::Surface::Format::RGB24,
                                               width, height);
    surface->flush();
    unsigned char* target = surface->get_data();
    const int target_stride = surface->get_stride();
    for (int y = 0; y < height; ++y) {
        const guint8* in = source + static_cast<std::ptrdiff_t>(y) * source_stride;
        auto* out = reinterpret_cast<std::uint32_t*>(target + static_cast<std::ptrdiff_t>(y) * target_stride);
        for (int x = 0; x < width; ++x, in += channels) {
            std::uint32_t r = in[0], g = in[1], b = in[2], a = alpha ? in[3] : 255;
            if (a != 255) {
                r = (r * a + 127) / 255;
                g = (g * a + 127) / 255;
                b = (b * a + 127) / 255;
            }
            out[x] = a << 24 | r << 16 | g << 8 | b;
        }
    }
    surface->mark_dirty();
    return surface;
}

struct DecodeRequest {
    PixelSize target;
    bool ken_burns;
};

void choose_decode_size(GdkPixbufLoader* loader, int width, int height, gpointer data) {
    const auto* request = static_cast<const DecodeRequest*>(data);
    const PixelSize size = decode_size({width, height}, request->target, request->ken_burns);
    if (size.width != width || size.height != height) gdk_pixbuf_loader_set_size(loader, size.width, size.height);
}

// Runs on the runtime thread; touches nothing but GdkPixbuf and a new Cairo surface, both
// safe away from GTK. The GTK thread then only paints.
std::shared_ptr<PendingWallpaper::Decoded> decode(const std::string& path, DecodeRequest request) {
    auto decoded = std::make_shared<PendingWallpaper::Decoded>();
    if (path.find('\0') != std::string::npos) {
        decoded->error = "path contains a NUL byte";
        return decoded;
    }
    gchar* contents = nullptr;
    gsize length = 0;
    GError* error = nullptr;
    if (!g_file_get_contents(path.c_str(), &contents, &length, &error)) {
        decoded->error = error->message;
        g_error_free(error);
        return decoded;
    }
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    g_signal_connect(loader, "size-prepared", G_CALLBACK(choose_decode_size), &request);
    const bool written = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(contents), length, &error);
    g_free(contents);
    const bool closed = gdk_pixbuf_loader_close(loader, written ? &error : nullptr);
    GdkPixbuf* pixbuf = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (pixbuf == nullptr || gdk_pixbuf_get_width(pixbuf) <= 0 || gdk_pixbuf_get_height(pixbuf) <= 0) {
        decoded->error = path + ": " + (error != nullptr ? error->message : "not an image");
    } else {
        try {
            decoded->image = surface_from_pixbuf(pixbuf);
        } catch (const std::exception& failure) {
            decoded->error = path + ": " + failure.what();
        }
    }
    if (error != nullptr) g_error_free(error);
    g_object_unref(loader);
    return decoded;
}

}  // namespace

PendingWallpaper PendingWallpaper::start(const config::Background& background, PixelSize target) {
    PendingWallpaper pending;
    if (background.mode != config::BackgroundMode::Image || background.path.empty()) return pending;
    pending.shared_ = std::make_shared<Shared>();
    pending.shared_->result =
        asio::post(runtime::io_context(),
                   asio::use_future([path = background.path, request = DecodeRequest{target, background.ken_burns}] {
                       return decode(path, request);
                   }));
    return pending;
}

Cairo::RefPtr<Cairo::ImageSurface> PendingWallpaper::join() {
    if (!shared_) return {};
    if (!shared_->result.valid()) return shared_->image;
    const auto decoded = shared_->result.get();
    if (!decoded->image) {
        spdlog::warn("failed to load wallpaper err=\"{}\"", decoded->error);
        return {};
    }
    shared_->image = decoded->image;
    return shared_->image;
}

PixelSize largest_monitor_pixels() {
    PixelSize largest{0, 0};
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) return largest;
    GListModel* monitors = gdk_display_get_monitors(display);
    for (guint i = 0; i < g_list_model_get_n_items(monitors); ++i) {
        auto* monitor = static_cast<GdkMonitor*>(g_list_model_get_item(monitors, i));
        GdkRectangle geometry{};
        gdk_monitor_get_geometry(monitor, &geometry);
        const int scale = std::max(1, gdk_monitor_get_scale_factor(monitor));
        g_object_unref(monitor);
        const PixelSize size{geometry.width * scale, geometry.height * scale};
        if (static_cast<long long>(size.width) * size.height > static_cast<long long>(largest.width) * largest.height)
            largest = size;
    }
    return largest;
}

void setup_wallpaper(const config::Background& background, PendingWallpaper pending, Gtk::DrawingArea& area,
                     Gtk::Window& window) {
    if (background.mode != config::BackgroundMode::Image || background.path.empty()) return;
    if (pending.empty()) pending = PendingWallpaper::start(background, largest_monitor_pixels());

    struct Wallpaper {
        PendingWallpaper pending;
        bool ken_burns;
        std::shared_ptr<double> theta = std::make_shared<double>(0.0);
        std::optional<WallpaperPainter> painter;

        Wallpaper(PendingWallpaper decoding, bool motion) : pending(std::move(decoding)), ken_burns(motion) {}
        WallpaperPainter* ready() {
            if (!pending.empty()) {
                if (auto image = pending.join()) painter.emplace(std::move(image), ken_burns, theta);
                pending = PendingWallpaper();
            }
            return painter ? &*painter : nullptr;
        }
    };
    auto wallpaper = std::make_shared<Wallpaper>(std::move(pending), background.ken_burns);
    GtkWidget* widget = GTK_WIDGET(area.gobj());  // the draw function dies with the area
    area.set_draw_func([wallpaper, widget](const Cairo::RefPtr<Cairo::Context>& cr, int w, int h) {
        if (auto* painter = wallpaper->ready()) painter->draw(cr, w, h, gtk_widget_get_scale_factor(widget));
    });
    if (!background.ken_burns) return;

    const gint64 start = g_get_monotonic_time();
    auto last_drawn = std::make_shared<std::optional<WallpaperPlacement>>();
    window.add_tick_callback([=, area_ref = strong_ref(area)](const Glib::RefPtr<Gdk::FrameClock>&) {
        // Before the first draw the picture may still be decoding: nothing moves yet.
        if (!wallpaper->painter) return true;
        const double elapsed = static_cast<double>(g_get_monotonic_time() - start) / 1e6;
        *wallpaper->theta = ken_burns_theta(elapsed);
        // The drift is a few pixels a second: repainting the whole window for a
        // shift nobody can see would cost most of the CPU at an idle login screen.
        const auto placement = wallpaper->painter->placement(area_ref->get_width(), area_ref->get_height());
        if (placement && !moved_visibly(*last_drawn, *placement)) return true;
        *last_drawn = placement;
        area_ref->queue_draw();
        return true;
    });
}

}  // namespace glimgate
