#include "scenery/screen_layers.hpp"

#include "scenery/cached_label.hpp"
#include "scenery/clock.hpp"

#include <gtk/gtk.h>
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>

namespace glimgate {

Gtk::Overlay& build_background_layers(Gtk::Window& window, const config::Background& background,
                                      PendingWallpaper wallpaper) {
    auto* overlay = Gtk::make_managed<Gtk::Overlay>();
    window.add_css_class("glimgate");
    window.set_child(*overlay);

    auto* area = Gtk::make_managed<Gtk::DrawingArea>();
    // Pictures only: a screen reader has nothing to say about them.
    gtk_accessible_update_state(GTK_ACCESSIBLE(area->gobj()), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
    area->set_hexpand(true);
    area->set_vexpand(true);
    auto* veil = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 0);
    veil->add_css_class("login-veil");
    veil->set_hexpand(true);
    veil->set_vexpand(true);
    veil->set_halign(Gtk::Align::FILL);
    veil->set_valign(Gtk::Align::FILL);
    veil->set_focusable(false);
    gtk_accessible_update_state(GTK_ACCESSIBLE(veil->gobj()), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
    overlay->set_child(*area);
    overlay->add_overlay(*veil);

    setup_wallpaper(background, std::move(wallpaper), *area, window);
    return *overlay;
}

ClockLabels make_clock_labels(const config::Clock& clock) {
    auto* clock_label = Gtk::make_managed<CachedLabel>();
    clock_label->add_css_class("login-clock");
    auto* date_label = Gtk::make_managed<CachedLabel>();
    date_label->add_css_class("login-date");
    if (!clock.date_format.empty()) {
        clock_label->set_margin_bottom(4);
        date_label->set_text(format_now(clock.date_format));
    } else {
        date_label->set_visible(false);
    }
    return {clock_label, date_label};
}

void show_time(const ClockLabels& labels, const config::Clock& clock) {
    labels.clock->set_text(format_now(clock.format));
    if (!clock.date_format.empty()) labels.date->set_text(format_now(clock.date_format));
}

}  // namespace glimgate
