/*
 * Reads the display's monitor list into owned references and answers questions about their names
 * and sizes. A missing display or list gives an empty vector, so callers can loop over the result
 * unchecked.
 */
#include "monitors/display_monitors.hpp"

#include <gdk/gdk.h>

#include <algorithm>

namespace glimgate {

std::vector<Glib::RefPtr<Gdk::Monitor>> monitors_in(const Glib::RefPtr<Gio::ListModel>& list) {
    std::vector<Glib::RefPtr<Gdk::Monitor>> monitors;
    if (!list) return monitors;
    // g_list_model_get_item returns a reference the caller owns; wrapping with false adopts it,
    // where true would add a second one and leak the monitor.
    for (guint i = 0; i < list->get_n_items(); ++i)
        monitors.push_back(Glib::wrap(GDK_MONITOR(g_list_model_get_item(list->gobj(), i)), false));
    return monitors;
}

std::vector<Glib::RefPtr<Gdk::Monitor>> display_monitors(const Glib::RefPtr<Gdk::Display>& display) {
    if (!display) return {};
    return monitors_in(display->get_monitors());
}

std::string connector_of(const Glib::RefPtr<Gdk::Monitor>& monitor) {
    const char* name = gdk_monitor_get_connector(monitor->gobj());
    return name != nullptr ? name : "";
}

PixelSize largest_monitor_pixels() {
    PixelSize largest{0, 0};
    for (const auto& monitor : display_monitors(Gdk::Display::get_default())) {
        Gdk::Rectangle geometry;
        monitor->get_geometry(geometry);
        // Geometry is in logical pixels: 1920x1080 at scale 2 counts as 3840x2160.
        const int scale = std::max(1, monitor->get_scale_factor());
        const PixelSize size{geometry.get_width() * scale, geometry.get_height() * scale};
        // Areas are compared in long long so the product cannot overflow int; of equal areas the
        // first monitor stays.
        if (static_cast<long long>(size.width) * size.height > static_cast<long long>(largest.width) * largest.height)
            largest = size;
    }
    return largest;
}

}  // namespace glimgate
