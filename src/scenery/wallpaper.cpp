/*
 * Decodes a wallpaper away from the GTK thread, then paints it over a drawing area and, if asked,
 * drifts it. The decode job is posted to the runtime's io_context and leaves a Cairo surface in a
 * future; the first draw joins that future, and a timer polls it if it is not ready. Once there is
 * a picture, a painter scales it once where the copy fits and blits that copy, while one-shot
 * timers advance a shared angle and queue a redraw when the offset changes. Drawing, polling and
 * motion share the GTK main loop, so their state has no locks.
 */
#include "scenery/wallpaper.hpp"

#include "runtime/runtime.hpp"
#include "scenery/jpeg_decoder.hpp"

#include <asio/post.hpp>
#include <asio/use_future.hpp>
#include <cairomm/context.h>
#include <cairomm/pattern.h>
#include <cairomm/surface.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdkmm/frameclock.h>
#include <glibmm/main.h>
#include <gtk/gtk.h>
#include <gtkmm/settings.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <variant>

namespace glimgate {

WallpaperPainter::WallpaperPainter(Cairo::RefPtr<Cairo::ImageSurface> image, bool ken_burns,
                                   std::shared_ptr<double> theta)
    : image_(std::move(image)), ken_burns_(ken_burns), theta_(std::move(theta)) {}

// Reads the shared angle at the moment of the call, so two calls with the same area can differ
// once the motion has advanced it.
std::optional<WallpaperPlacement> WallpaperPainter::placement(int area_width, int area_height) const {
    return place_wallpaper(area_width, area_height, static_cast<float>(image_->get_width()),
                           static_cast<float>(image_->get_height()), ken_burns_, *theta_);
}

void WallpaperPainter::draw(const Cairo::RefPtr<Cairo::Context>& cr, int area_width, int area_height,
                            int device_scale) {
    // A nested call returns at once, so it cannot replace scaled_ while the outer call is painting
    // from it. After a failed preparation the painter draws nothing for the rest of its life.
    if (drawing_ || failed_) return;
    drawing_ = true;
    device_scale = std::max(device_scale, 1);
    const auto where = placement(area_width, area_height);
    if (where && prepare(where->scale, device_scale, {area_width * device_scale, area_height * device_scale})) {
        if (scaled_) {
            // The copy is at device pixels and may be the image all windows share, so
            // it is drawn under the inverse scale rather than given a device scale.
            const DeviceOffset offset = device_offset(*where, device_scale);
            cr->save();
            cr->scale(1.0 / device_scale, 1.0 / device_scale);
            cr->set_source(scaled_, static_cast<double>(offset.x), static_cast<double>(offset.y));
            cr->paint();
            cr->restore();
        } else {
            paint_scaled(cr, *where);
        }
    }
    drawing_ = false;
}

// Makes scaled_ match the two scales, which together are the cache key. True with a null scaled_
// means that the copy would be too large and the caller must paint from the source; false means
// that an allocation or drawing error was caught.
bool WallpaperPainter::prepare(double scale, int device_scale, PixelSize area) {
    if (scale == prepared_scale_ && device_scale == prepared_device_scale_) return true;
    // Rounded up so that the copy covers the last partial pixel: 1001 pixels at scale 0.5 become
    // 501. The cap at 1e9 keeps the conversion to int within range.
    const PixelSize copy{static_cast<int>(std::min(std::ceil(image_->get_width() * scale * device_scale), 1e9)),
                         static_cast<int>(std::min(std::ceil(image_->get_height() * scale * device_scale), 1e9))};
    // Dropped before the new copy is made, so that two large copies need not exist at once, and
    // left null if the new one does not fit.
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
    // Recorded even when no copy was made, so the size check is not repeated at every frame.
    prepared_scale_ = scale;
    prepared_device_scale_ = device_scale;
    return true;
}

// The slow path: resamples the source at each draw, in the area's own units and at an unrounded
// position. The padding repeats the edge pixels, so filtering does not blend the picture's border
// with transparency.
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
    // Cairo requires a flush before its pixels are written directly and mark_dirty afterwards, or
    // it may go on using stale contents.
    surface->flush();
    unsigned char* target = surface->get_data();
    const int target_stride = surface->get_stride();
    for (int y = 0; y < height; ++y) {
        // Rows are found by stride, not by width times channels, since both buffers may pad their
        // rows. The offset is widened before multiplying so that a large picture does not overflow
        // int.
        const guint8* in = source + static_cast<std::ptrdiff_t>(y) * source_stride;
        auto* out = reinterpret_cast<std::uint32_t*>(target + static_cast<std::ptrdiff_t>(y) * target_stride);
        for (int x = 0; x < width; ++x, in += channels) {
            std::uint32_t r = in[0], g = in[1], b = in[2], a = alpha ? in[3] : 255;
            if (a != 255) {
                // Adding 127 rounds to nearest: 201 at alpha 100 is 20100 / 255 = 78.8, and (20100
                // + 127) / 255 gives 79. The result never exceeds the alpha, as premultiplied
                // pixels require.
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

// The loader emits this once it knows the picture's size and before it allocates the pixels, so a
// smaller size chosen here saves memory during the decode itself.
void choose_decode_size(GdkPixbufLoader* loader, int width, int height, gpointer data) {
    const auto* request = static_cast<const DecodeRequest*>(data);
    const PixelSize size = decode_size({width, height}, request->target, request->ken_burns);
    if (size.width != width || size.height != height) gdk_pixbuf_loader_set_size(loader, size.width, size.height);
}

PendingWallpaper::Decoded decode_with_pixbuf(const std::string& path, std::span<const unsigned char> bytes,
                                             DecodeRequest request) {
    PendingWallpaper::Decoded decoded;
    GError* error = nullptr;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    g_signal_connect(loader, "size-prepared", G_CALLBACK(choose_decode_size), &request);
    const bool written = gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), &error);
    // The loader must be closed before its last reference goes, even after a failed write. In that
    // case error is already set, and GLib does not allow a second error to be stored over it, so
    // close gets null.
    const bool closed = gdk_pixbuf_loader_close(loader, written ? &error : nullptr);
    // Borrowed from the loader, so its pixels must be copied into the surface before the loader is
    // released below.
    GdkPixbuf* pixbuf = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (pixbuf == nullptr || gdk_pixbuf_get_width(pixbuf) <= 0 || gdk_pixbuf_get_height(pixbuf) <= 0) {
        decoded.error = path + ": " + (error != nullptr ? error->message : "not an image");
    } else {
        try {
            decoded.image = surface_from_pixbuf(pixbuf);
        } catch (const std::exception& failure) {
            decoded.error = path + ": " + failure.what();
        }
    }
    if (error != nullptr) g_error_free(error);
    g_object_unref(loader);
    return decoded;
}

// Runs on the runtime thread; touches nothing but libjpeg, GdkPixbuf and new Cairo
// surfaces, all safe away from GTK. The GTK thread then only paints.
PendingWallpaper::Decoded decode(const std::string& path, DecodeRequest request) {
    PendingWallpaper::Decoded decoded;
    // The C call would stop at the NUL and open a shorter path than the one configured.
    if (path.find('\0') != std::string::npos) {
        decoded.error = "path contains a NUL byte";
        return decoded;
    }
    gchar* contents = nullptr;
    gsize length = 0;
    GError* error = nullptr;
    if (!g_file_get_contents(path.c_str(), &contents, &length, &error)) {
        decoded.error = error->message;
        g_error_free(error);
        return decoded;
    }
    // Frees the file's bytes on each way out. Both decoders read them through the span, so this
    // must outlive their calls.
    const std::unique_ptr<gchar, decltype(&g_free)> owned(contents, g_free);
    const std::span bytes(reinterpret_cast<const unsigned char*>(contents), length);
    if (looks_like_jpeg(bytes)) {
        auto picture = decode_jpeg(bytes, request.target, request.ken_burns);
        if (auto* image = std::get_if<Cairo::RefPtr<Cairo::ImageSurface>>(&picture)) {
            decoded.image = std::move(*image);
            return decoded;
        }
        // GdkPixbuf may still read what libjpeg refused, or fail with its own words.
        spdlog::debug("JPEG decoder refused the wallpaper, trying GdkPixbuf path=\"{}\" err=\"{}\"", path,
                      std::get<std::string>(picture));
    }
    return decode_with_pixbuf(path, bytes, request);
}

}  // namespace

PendingWallpaper PendingWallpaper::start(const config::Background& background, PixelSize target) {
    if (background.mode != config::BackgroundMode::Image || background.path.empty()) return {};
    // Path and request are captured by value because the job runs later, when the caller's
    // configuration may be gone.
    return start_with([path = background.path, request = DecodeRequest{target, background.ken_burns}] {
        return decode(path, request);
    });
}

PendingWallpaper PendingWallpaper::start_with(std::function<Decoded()> decode) {
    PendingWallpaper pending;
    pending.shared_ = std::make_shared<Shared>();
    // The future also carries an exception thrown by the job, which get() in join would throw
    // again on the GTK thread.
    pending.shared_->result = asio::post(runtime::io_context(), asio::use_future(std::move(decode)));
    return pending;
}

std::optional<Cairo::RefPtr<Cairo::ImageSurface>> PendingWallpaper::join(std::chrono::milliseconds wait) {
    // Two kinds of nothing are kept apart here: a null picture means that there is none to wait
    // for, while nullopt means that the caller should ask again.
    if (!shared_) return Cairo::RefPtr<Cairo::ImageSurface>();
    // get() below empties the future, so it can be called once for all copies. Later callers
    // arrive here and receive the stored picture, or null if the decode failed, without a second
    // warning.
    if (!shared_->result.valid()) return shared_->image;
    if (shared_->result.wait_for(wait) != std::future_status::ready) return std::nullopt;
    auto decoded = shared_->result.get();
    if (!decoded.image) {
        spdlog::warn("failed to load wallpaper err=\"{}\"", decoded.error);
        return Cairo::RefPtr<Cairo::ImageSurface>();
    }
    shared_->image = std::move(decoded.image);
    return shared_->image;
}

namespace {

// One window's wallpaper: waits a bounded time for the decode, fades in a picture that came
// late, and moves it by whole device pixels at the pace of the motion.
class WallpaperShow : public std::enable_shared_from_this<WallpaperShow> {
public:
    WallpaperShow(PendingWallpaper pending, bool ken_burns, WallpaperTiming timing, Gtk::DrawingArea& area,
                  PictureShown shown)
        : pending_(std::move(pending)), ken_burns_(ken_burns), timing_(timing), area_(area), shown_(std::move(shown)) {}
    WallpaperShow(const WallpaperShow&) = delete;
    WallpaperShow& operator=(const WallpaperShow&) = delete;
    // The callbacks hold only weak references, so a late one would do nothing; disconnecting also
    // removes the timers and the settings handler from the main loop.
    ~WallpaperShow() {
        poll_.disconnect();
        motion_.disconnect();
        motion_setting_.disconnect();
    }

    void draw(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height) {
        if (!painter_ && !pending_.empty()) {
            // Only the first draw may block the GTK thread. Later draws ask with a zero wait, so a
            // slow decode does not hold up each frame.
            const auto wait = waited_once_ ? std::chrono::milliseconds(0) : timing_.first_frame_wait;
            waited_once_ = true;
            if (auto image = pending_.join(wait)) show(*image, false);
            else look_for_late_picture();
        }
        if (painter_) painter_->draw(cr, width, height, area_.get_scale_factor());
    }

    void start_motion() {
        // Reached from mapping, from a picture's arrival and from the animation setting, in no
        // fixed order. The connected check keeps these from starting two chains of timers.
        if (!ken_burns_ || !painter_ || motion_.connected() || !motion_wanted()) return;
        // The area is drawn anyway when it is shown: only the next steps need frames.
        last_offset_ = offset_now();
        schedule_next_step();
    }

    void stop_motion() { motion_.disconnect(); }

    // Reduced motion (gtk-enable-animations off) keeps the picture still, and is followed while
    // the screen shows.
    void follow_motion_setting() {
        motion_setting_ =
            area_.get_settings()->property_gtk_enable_animations().signal_changed().connect([weak = weak_from_this()] {
                auto self = weak.lock();
                if (!self) return;
                if (self->motion_wanted() && self->area_.get_mapped()) self->start_motion();
                else self->stop_motion();
            });
    }

private:
    void show(const Cairo::RefPtr<Cairo::ImageSurface>& image, bool late) {
        // Cleared even for a null picture, so that later draws neither join again nor start
        // another poll.
        pending_ = PendingWallpaper();
        if (!image) return;
        painter_.emplace(image, ken_burns_, theta_);
        if (shown_) shown_(image);
        // A picture joined during a draw is painted by that same draw. A late one comes from the
        // poll timer, so it needs a redraw of its own.
        if (late) {
            fade_in();
            area_.queue_draw();
        }
        if (area_.get_mapped()) start_motion();
    }

    void look_for_late_picture() {
        // Several draws can happen while the decode runs; they share one timer.
        if (poll_.connected()) return;
        poll_ = Glib::signal_timeout().connect(
            [weak = weak_from_this()] {
                auto self = weak.lock();
                if (!self) return false;
                auto image = self->pending_.join(std::chrono::milliseconds(0));
                // True keeps the timer for another look. Any finished decode, failed or not, goes
                // to show and ends the polling.
                if (!image) return true;
                self->show(*image, true);
                return false;
            },
            static_cast<unsigned>(timing_.ready_poll.count()));
    }

    bool motion_wanted() const { return area_.get_settings()->property_gtk_enable_animations().get_value(); }

    // Raises the area's opacity from 0 to 1 on the frame clock. With animations off it leaves the
    // opacity alone and the picture appears at once.
    void fade_in() {
        if (!motion_wanted()) return;
        area_.set_opacity(0);
        area_.add_tick_callback([weak = weak_from_this(),
                                 begun = std::optional<gint64>()](const Glib::RefPtr<Gdk::FrameClock>& clock) mutable {
            auto self = weak.lock();
            if (!self) return false;
            const gint64 now = clock->get_frame_time();
            // Time counts from the first tick, not from the call, so the fade starts at 0 even if
            // that frame comes late.
            if (!begun) begun = now;
            // Milliseconds become microseconds to match the frame time: a 600 ms fade is 600000,
            // and 150000 after the first tick the opacity is 0.25. The lower bound of 1 avoids
            // dividing by zero when the fade is set to 0.
            const double fade_us = std::max(1.0, static_cast<double>(self->timing_.fade_in.count()) * 1000.0);
            const double progress = std::min(1.0, static_cast<double>(now - *begun) / fade_us);
            self->area_.set_opacity(progress);
            return progress < 1.0;
        });
    }

    double elapsed_seconds() const { return static_cast<double>(g_get_monotonic_time() - start_) / 1e6; }

    // Besides returning the offset this advances the shared angle, so the next draw paints the
    // position that was compared here.
    std::optional<DeviceOffset> offset_now() {
        *theta_ = ken_burns_theta(elapsed_seconds());
        const auto where = painter_->placement(area_.get_width(), area_.get_height());
        return where ? std::optional(device_offset(*where, area_.get_scale_factor())) : std::nullopt;
    }

    // A frame only when the picture lands on another device pixel: it drifts a few pixels
    // a second, and a frame of the whole window at the display's rate would cost most of
    // the CPU at an idle login screen.
    void step_motion() {
        const auto offset = offset_now();
        // The offset is in whole device pixels, so an equal value would repaint the same frame.
        if (offset && offset != last_offset_) area_.queue_draw();
        last_offset_ = offset;
        schedule_next_step();
    }

    void schedule_next_step() {
        const double wait = seconds_to_next_motion_step({area_.get_width(), area_.get_height()}, painter_->image_size(),
                                                        area_.get_scale_factor(), elapsed_seconds(), timing_.motion);
        // Each timer fires once and the next is made from its callback, since the wait varies
        // along the motion. motion_ then names the newest timer, which is the one stop_motion must
        // cancel.
        motion_ = Glib::signal_timeout().connect(
            [weak = weak_from_this()] {
                if (auto self = weak.lock()) self->step_motion();
                return false;
            },
            static_cast<unsigned>(std::ceil(wait * 1000.0)));
    }

    PendingWallpaper pending_;
    bool ken_burns_;
    WallpaperTiming timing_;
    Gtk::DrawingArea& area_;  // the show lives in the area's draw function
    PictureShown shown_;
    // Shared with the painter: offset_now writes it and the painter's placement reads it.
    std::shared_ptr<double> theta_ = std::make_shared<double>(0.0);
    std::optional<WallpaperPainter> painter_;
    bool waited_once_ = false;
    sigc::connection poll_;
    sigc::connection motion_;
    sigc::connection motion_setting_;
    // Not reset when the motion stops, so after a pause the picture resumes where it would have
    // been by then, not where it halted.
    const gint64 start_ = g_get_monotonic_time();
    std::optional<DeviceOffset> last_offset_;
};

}  // namespace

void setup_wallpaper(const config::Background& background, PendingWallpaper pending, Gtk::DrawingArea& area,
                     WallpaperTiming timing, PictureShown shown) {
    if (background.mode != config::BackgroundMode::Image || background.path.empty()) return;
    // Without a decode the area gets no draw function at all.
    if (pending.empty()) return;
    auto wallpaper =
        std::make_shared<WallpaperShow>(std::move(pending), background.ken_burns, timing, area, std::move(shown));
    // This capture is the one lasting strong reference, so the show lives as long as the draw
    // function. The signal handlers below take weak ones, or they could keep it alive beyond that.
    area.set_draw_func([wallpaper](const Cairo::RefPtr<Cairo::Context>& cr, int width, int height) {
        wallpaper->draw(cr, width, height);
    });
    if (!background.ken_burns) return;
    wallpaper->follow_motion_setting();
    const std::weak_ptr<WallpaperShow> weak = wallpaper;
    // The first map may come before any picture; start_motion then does nothing, and show starts
    // the motion once the painter exists.
    area.signal_map().connect([weak] {
        if (auto show = weak.lock()) show->start_motion();
    });
    area.signal_unmap().connect([weak] {
        if (auto show = weak.lock()) show->stop_motion();
    });
}

}  // namespace glimgate
