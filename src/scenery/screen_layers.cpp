#include "scenery/screen_layers.hpp"

#include "scenery/cached_label.hpp"
#include "scenery/header_scrim.hpp"
#include "scenery/login_column.hpp"

#include <gtk/gtk.h>
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/overlay.h>
#include <sigc++/adaptors/track_obj.h>

namespace glimgate {

namespace {

void hide_from_screen_readers(Gtk::Widget& widget) {
    gtk_accessible_update_state(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
}

struct BackgroundLayers {
    Gtk::Overlay& overlay;
    Gtk::DrawingArea& wallpaper;
};

// The wallpaper's area with the veil over it, as the window's child; the rest goes on top.
BackgroundLayers add_background_layers(Gtk::Window& window, const WindowScenery& scenery) {
    auto* overlay = Gtk::make_managed<Gtk::Overlay>();
    gtk_accessible_update_property(GTK_ACCESSIBLE(overlay->gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, scenery.name, -1);
    window.add_css_class("glimgate");
    window.set_child(*overlay);

    auto* area = Gtk::make_managed<Gtk::DrawingArea>();
    // Pictures only: a screen reader has nothing to say about them.
    hide_from_screen_readers(*area);
    area->set_hexpand(true);
    area->set_vexpand(true);
    auto* veil = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 0);
    veil->add_css_class("login-veil");
    veil->set_hexpand(true);
    veil->set_vexpand(true);
    veil->set_halign(Gtk::Align::FILL);
    veil->set_valign(Gtk::Align::FILL);
    veil->set_focusable(false);
    hide_from_screen_readers(*veil);
    overlay->set_child(*area);
    const bool moving = scenery.background.mode == config::BackgroundMode::Image && scenery.background.ken_burns;
    if (!moving) {
        overlay->add_overlay(*veil);
        return {*overlay, *area};
    }
    // The veil's gradients span the window: drawn anew under every step of the motion they would
    // cost more than the wallpaper.
    auto* kept = Gtk::make_managed<KeptBox>();
    kept->set_focusable(false);
    hide_from_screen_readers(*kept);
    kept->append(*veil);
    overlay->add_overlay(*kept);
    return {*overlay, *area};
}

// The time, the date line and the accent rule under them, in which an output's own palette shows,
// over the darkening that keeps them legible on the wallpaper.
ScrimmedHeader* make_clock_header(ClockDisplay& clock, Gtk::DrawingArea& wallpaper, bool ken_burns) {
    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 0);
    const ClockLabels labels = clock.add_labels();
    auto* rule = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 0);
    rule->add_css_class("login-rule");
    rule->set_halign(Gtk::Align::CENTER);
    hide_from_screen_readers(*rule);
    header->append(*labels.clock);
    header->append(*labels.date);
    header->append(*rule);
    return Gtk::make_managed<ScrimmedHeader>(*header, wallpaper, ken_burns);
}

void centre(Gtk::Widget& widget) {
    widget.set_halign(Gtk::Align::CENTER);
    widget.set_valign(Gtk::Align::CENTER);
}

}  // namespace

Gtk::Widget* build_window_content(Gtk::Window& window, WindowScenery scenery) {
    auto [overlay, area] = add_background_layers(window, scenery);
    ScrimmedHeader* header = nullptr;
    PictureShown shown;
    if (scenery.clock != nullptr) {
        header = make_clock_header(*scenery.clock, area, scenery.background.ken_burns);
        shown = sigc::track_object(
            [header](Cairo::RefPtr<Cairo::ImageSurface> picture) { header->show_over(std::move(picture)); }, *header);
    }
    setup_wallpaper(scenery.background, std::move(scenery.wallpaper), area, {}, std::move(shown));
    Gtk::Widget* column = nullptr;
    if (header != nullptr && scenery.content != nullptr) {
        column = Gtk::make_managed<LoginColumn>(*header, *scenery.content);
    } else {
        column = header != nullptr ? header : scenery.content;
        if (column == nullptr) return nullptr;
        centre(*column);
    }
    overlay.add_overlay(*column);
    return column;
}

}  // namespace glimgate
