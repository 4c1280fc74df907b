/*
 * Wraps one child and shows it at a chosen scale without the child knowing. Sizes from the parent
 * are divided by the scale before they reach the child, and the child's answers are multiplied by
 * it on the way back. Changing the scale queues a new layout, which runs both conversions again.
 */
#include "scenery/scaled_bin.hpp"

#include <gtk/gtk.h>

#include <cmath>

namespace glimgate {

namespace {

void (*parent_dispose)(GObject*) = nullptr;

// GTK finalizes the bin before gtkmm runs its destructor; a child still held then is leaked.
void dispose_child(GObject* object) {
    while (GtkWidget* child = gtk_widget_get_first_child(GTK_WIDGET(object))) gtk_widget_unparent(child);
    parent_dispose(object);
}

void init_class(void* g_class, void*) {
    gtk_widget_class_set_accessible_role(GTK_WIDGET_CLASS(g_class), GTK_ACCESSIBLE_ROLE_GENERIC);
    auto* object_class = G_OBJECT_CLASS(g_class);
    // The inherited dispose is saved before it is replaced, because dispose_child must end by
    // calling it.
    parent_dispose = object_class->dispose;
    object_class->dispose = dispose_child;
}

}  // namespace

ScaledBinClassInit::ScaledBinClassInit() : Glib::ExtraClassInit(init_class) {}

ScaledBin::ScaledBin(Gtk::Widget& child) : Glib::ObjectBase("GlimgateScaledBin"), child_(child) {
    child_.set_parent(*this);
}

// The child may be gone already, when GTK disposed of the bin first.
ScaledBin::~ScaledBin() {
    if (!gobj()) return;
    while (GtkWidget* child = gtk_widget_get_first_child(GTK_WIDGET(gobj()))) gtk_widget_unparent(child);
}

void ScaledBin::set_scale(double scale) {
    // The scale is a divisor in measuring and allocation, so zero and negative values are ignored
    // and the old scale stays.
    if (scale == scale_ || scale <= 0.0) return;
    scale_ = scale;
    queue_resize();
}

Gtk::SizeRequestMode ScaledBin::get_request_mode_vfunc() const { return child_.get_request_mode(); }

void ScaledBin::measure_vfunc(Gtk::Orientation orientation, int for_size, int& minimum, int& natural,
                              int& minimum_baseline, int& natural_baseline) const {
    // A negative for_size means no constraint and is passed on as -1. Otherwise it rounds down:
    // 100 at scale 1.5 gives the child 66.
    const int child_for_size = for_size < 0 ? -1 : static_cast<int>(std::floor(for_size / scale_));
    child_.measure(orientation, child_for_size, minimum, natural, minimum_baseline, natural_baseline);
    // Rounding up here pairs with rounding down in allocation: a child minimum of 33 at scale 1.5
    // asks for 50, and 50 / 1.5 gives the child its 33 back.
    minimum = static_cast<int>(std::ceil(minimum * scale_));
    natural = static_cast<int>(std::ceil(natural * scale_));
    minimum_baseline = -1;
    natural_baseline = -1;
}

void ScaledBin::size_allocate_vfunc(int width, int height, int) {
    const int child_width = static_cast<int>(std::floor(width / scale_));
    const int child_height = static_cast<int>(std::floor(height / scale_));
    const auto scale = static_cast<float>(scale_);
    // Takes the transform.
    gtk_widget_allocate(child_.gobj(), child_width, child_height, -1, gsk_transform_scale(nullptr, scale, scale));
}

}  // namespace glimgate
