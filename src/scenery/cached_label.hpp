#pragma once
// A label that draws its text once and shows the picture again until the text, its style or the
// scale changes. GTK's renderer draws every widget under a moving wallpaper again on every frame,
// and blurring a large text shadow anew each time costs more than the wallpaper itself.

#include <gdkmm/texture.h>
#include <glibmm/bytes.h>
#include <graphene.h>
#include <gsk/gsk.h>
#include <gtkmm/label.h>

namespace glimgate {

class CachedLabel : public Gtk::Label {
public:
    CachedLabel() = default;

protected:
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;
    void on_unrealize() override;

private:
    // Renders `node` at `scale` into picture_; false, with no picture, when there is nothing to keep.
    bool draw_picture(GskRenderer* renderer, GskRenderNode* node, int scale);

    // What picture_ shows (when there is one), as GTK's serialised render nodes: equal bytes, equal pixels.
    Glib::RefPtr<Glib::Bytes> drawn_;
    int drawn_scale_ = 0;
    Glib::RefPtr<Gdk::Texture> picture_;
    graphene_rect_t picture_bounds_{};
};

}  // namespace glimgate
