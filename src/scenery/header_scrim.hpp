#pragma once
// The clock, its date line and the rule over a soft darkening ("login-scrim") as strong as the
// wallpaper right behind them needs to keep the text legible: none over a dark picture or a plain
// colour, so the default screen looks as it always has. GTK thread only.

#include <cairomm/surface.h>
// glibmm's own header trips this warning; nothing here moves the class.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wvirtual-move-assign"
#include <glibmm/extraclassinit.h>
#pragma GCC diagnostic pop
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/widget.h>

namespace glimgate {

// Gives the header the role of a plain box: a screen reader passes through it to the clock.
class ScrimmedHeaderClassInit : public Glib::ExtraClassInit {
public:
    ScrimmedHeaderClassInit();
};

class ScrimmedHeader : public ScrimmedHeaderClassInit, public Gtk::Widget {
public:
    // `wallpaper` is the area the picture is drawn into, behind this widget; it outlives it.
    ScrimmedHeader(Gtk::Widget& header, Gtk::DrawingArea& wallpaper, bool ken_burns);
    ~ScrimmedHeader() override;
    ScrimmedHeader(const ScrimmedHeader&) = delete;
    ScrimmedHeader& operator=(const ScrimmedHeader&) = delete;

    // The picture the wallpaper shows from now on; null for none.
    void show_over(Cairo::RefPtr<Cairo::ImageSurface> picture);

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void measure_vfunc(Gtk::Orientation orientation, int for_size, int& minimum, int& natural, int& minimum_baseline,
                       int& natural_baseline) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;

private:
    void follow_later();
    void follow();
    void let_children_go();

    Gtk::Box& scrim_;
    Gtk::Widget& header_;
    Gtk::DrawingArea& wallpaper_;
    bool ken_burns_;
    Cairo::RefPtr<Cairo::ImageSurface> picture_;
    sigc::connection pending_;
    bool holds_children_ = true;
    int allocated_width_ = 0;
    int allocated_height_ = 0;
};

}  // namespace glimgate
