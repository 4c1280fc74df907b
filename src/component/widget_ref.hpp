#pragma once
// A Glib::RefPtr to a widget of the tree, for callbacks that may run after the tree let go of it
// (timeouts, frame callbacks). Only for widgets made with Gtk::make_managed: their C++ object lives
// exactly as long as the GTK object, so the reference keeps both.

#include <glibmm/refptr.h>
#include <gtkmm/widget.h>

#include <concepts>

namespace glimgate {

template <std::derived_from<Gtk::Widget> W>
Glib::RefPtr<W> strong_ref(W& widget) {
    widget.reference();
    return Glib::make_refptr_for_instance(&widget);
}

}  // namespace glimgate
