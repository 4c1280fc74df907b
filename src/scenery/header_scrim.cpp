#include "scenery/header_scrim.hpp"

#include "scenery/backdrop.hpp"

#include <glibmm/main.h>
#include <gtk/gtk.h>
#include <sigc++/adaptors/track_obj.h>

namespace glimgate {

namespace {

// The darkening reaches this far past the header on each side, as a share of its size, so that its
// soft rim lies well clear of the text.
constexpr double scrim_reach = 0.9;

void set_plain_role(void* g_class, void*) {
    gtk_widget_class_set_accessible_role(GTK_WIDGET_CLASS(g_class), GTK_ACCESSIBLE_ROLE_GENERIC);
}

}  // namespace

ScrimmedHeaderClassInit::ScrimmedHeaderClassInit() : Glib::ExtraClassInit(set_plain_role) {}

ScrimmedHeader::ScrimmedHeader(Gtk::Widget& header, Gtk::DrawingArea& wallpaper, bool ken_burns)
    : Glib::ObjectBase("GlimgateScrimmedHeader"),
      scrim_(*Gtk::make_managed<Gtk::Box>()),
      header_(header),
      wallpaper_(wallpaper),
      ken_burns_(ken_burns) {
    scrim_.add_css_class("login-scrim");
    scrim_.set_can_target(false);
    scrim_.set_visible(false);
    gtk_accessible_update_state(GTK_ACCESSIBLE(scrim_.gobj()), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
    // Drawn first: under the text.
    scrim_.set_parent(*this);
    header_.set_parent(*this);
    signal_destroy().connect(sigc::mem_fun(*this, &ScrimmedHeader::let_children_go));
    wallpaper_.signal_resize().connect(sigc::track_object([this](int, int) { follow_later(); }, *this));
}

ScrimmedHeader::~ScrimmedHeader() { let_children_go(); }

// At "destroy", while GTK still disposes the widget: the C++ object itself may go only when GTK
// finalizes it, and a widget finalized with children left is a fault.
void ScrimmedHeader::let_children_go() {
    pending_.disconnect();
    if (!holds_children_) return;
    holds_children_ = false;
    header_.unparent();
    scrim_.unparent();
}

void ScrimmedHeader::show_over(Cairo::RefPtr<Cairo::ImageSurface> picture) {
    picture_ = std::move(picture);
    follow_later();
}

Gtk::SizeRequestMode ScrimmedHeader::get_request_mode_vfunc() const { return header_.get_request_mode(); }

void ScrimmedHeader::measure_vfunc(Gtk::Orientation orientation, int for_size, int& minimum, int& natural,
                                   int& minimum_baseline, int& natural_baseline) const {
    header_.measure(orientation, for_size, minimum, natural, minimum_baseline, natural_baseline);
}

void ScrimmedHeader::size_allocate_vfunc(int width, int height, int baseline) {
    header_.size_allocate(Gtk::Allocation(0, 0, width, height), baseline);
    const int reach_x = static_cast<int>(width * scrim_reach);
    const int reach_y = static_cast<int>(height * scrim_reach);
    scrim_.size_allocate(Gtk::Allocation(-reach_x, -reach_y, width + 2 * reach_x, height + 2 * reach_y), -1);
    if (width == allocated_width_ && height == allocated_height_) return;
    allocated_width_ = width;
    allocated_height_ = height;
    follow_later();
}

// Once the layout is done: where the header lies is known only then.
void ScrimmedHeader::follow_later() {
    if (pending_.connected() || !holds_children_) return;
    pending_ = Glib::signal_idle().connect(
        [this] {
            follow();
            return false;
        },
        Glib::PRIORITY_HIGH_IDLE);
}

void ScrimmedHeader::follow() {
    float opacity = 0.0F;
    graphene_rect_t bounds;
    if (picture_ && gtk_widget_compute_bounds(header_.gobj(), GTK_WIDGET(wallpaper_.gobj()), &bounds)) {
        const PixelSize image{picture_->get_width(), picture_->get_height()};
        const AreaRect behind{bounds.origin.x, bounds.origin.y, bounds.size.width, bounds.size.height};
        if (const auto region =
                image_behind(behind, {wallpaper_.get_width(), wallpaper_.get_height()}, image, ken_burns_)) {
            picture_->flush();
            const ImagePixels pixels{picture_->get_data(), image.width, image.height, picture_->get_stride()};
            opacity = scrim_opacity(bright_luminance(pixels, *region));
        }
    }
    scrim_.set_opacity(opacity);
    scrim_.set_visible(opacity > 0.0F);
}

}  // namespace glimgate
