#pragma once
// A strong reference to a GTK widget's underlying object, for callbacks that may
// run after the widget tree let go of it (timeouts, frame callbacks).

#include <gtk/gtk.h>
#include <gtkmm/widget.h>

#include <utility>

namespace glimgate {

class WidgetRef {
public:
    explicit WidgetRef(Gtk::Widget& widget) : widget_(GTK_WIDGET(g_object_ref(widget.gobj()))) {}
    WidgetRef(const WidgetRef& other) : widget_(GTK_WIDGET(g_object_ref(other.widget_))) {}
    WidgetRef(WidgetRef&& other) noexcept : widget_(std::exchange(other.widget_, nullptr)) {}
    WidgetRef& operator=(WidgetRef other) noexcept {
        std::swap(widget_, other.widget_);
        return *this;
    }
    ~WidgetRef() {
        if (widget_) g_object_unref(widget_);
    }

    GtkWidget* get() const { return widget_; }

private:
    GtkWidget* widget_;
};

}  // namespace glimgate
