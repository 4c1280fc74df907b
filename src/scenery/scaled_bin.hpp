#pragma once
// Draws its one child larger (or smaller) as a whole: the child is laid out in the bin's room
// divided by the scale, so that, drawn scaled, it fills the bin exactly.

// glibmm's own header trips this warning; nothing here moves the class.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wvirtual-move-assign"
#include <glibmm/extraclassinit.h>
#pragma GCC diagnostic pop
#include <gtkmm/widget.h>

namespace glimgate {

// Gives the bin the role of a plain box (a screen reader passes through it to what it holds), and lets
// go of the child when GTK disposes of the bin.
class ScaledBinClassInit : public Glib::ExtraClassInit {
public:
    ScaledBinClassInit();
};

class ScaledBin : public ScaledBinClassInit, public Gtk::Widget {
public:
    explicit ScaledBin(Gtk::Widget& child);
    ~ScaledBin() override;
    ScaledBin(const ScaledBin&) = delete;
    ScaledBin& operator=(const ScaledBin&) = delete;

    // 1 draws the child as it is; the layout follows at once.
    void set_scale(double scale);
    double scale() const { return scale_; }

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void measure_vfunc(Gtk::Orientation orientation, int for_size, int& minimum, int& natural, int& minimum_baseline,
                       int& natural_baseline) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;

private:
    Gtk::Widget& child_;
    double scale_ = 1.0;
};

}  // namespace glimgate
