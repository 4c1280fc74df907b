#pragma once
// Widgets that draw once into a picture and show the picture again until they would draw
// otherwise. GTK's cairo renderer draws every widget over a moving wallpaper anew on every frame of
// the motion: blurring the clock's large text shadow, or the veil's gradients across the window,
// costs more per frame than copying their pictures.

#include "scenery/kept_picture.hpp"

#include <gtkmm/box.h>
#include <gtkmm/label.h>

namespace glimgate {

template <class Base>
class Kept : public Base {
public:
    using Base::Base;

protected:
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override {
        kept_.show(*this, snapshot, [this](const Glib::RefPtr<Gtk::Snapshot>& into) { Base::snapshot_vfunc(into); });
    }
    void on_unrealize() override {
        kept_.forget();
        Base::on_unrealize();
    }

private:
    KeptPicture kept_;
};

// The clock and the date line: the picture changes once a minute.
using CachedLabel = Kept<Gtk::Label>;
// Its children's picture, background included. It costs a window's worth of memory for the veil,
// so only the veil over a moving picture is kept.
using KeptBox = Kept<Gtk::Box>;

}  // namespace glimgate
