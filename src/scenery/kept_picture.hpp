#pragma once
// A widget's drawing rendered once into a texture and shown again for as long as it would draw the
// same. GTK's cairo renderer draws every widget over a moving wallpaper anew on every frame of the
// motion: a blurred text shadow or a gradient across the whole window costs more per frame than
// copying its picture.

#include <gdkmm/texture.h>
#include <glibmm/bytes.h>
#include <graphene.h>
#include <gsk/gsk.h>
#include <gtkmm/snapshot.h>
#include <gtkmm/widget.h>

#include <functional>

namespace glimgate {

class KeptPicture {
public:
    // Appends to `snapshot` what `draw` draws for `widget`: as the kept picture when it draws what
    // the picture shows, at the same scale, else drawn into a new picture; as drawn when no picture
    // can be made (no renderer yet, nothing drawn).
    void show(Gtk::Widget& widget, const Glib::RefPtr<Gtk::Snapshot>& snapshot,
              const std::function<void(const Glib::RefPtr<Gtk::Snapshot>&)>& draw);

    // The picture may belong to the renderer that goes with the widget's window: call on unrealize.
    void forget();

private:
    bool draw_picture(GskRenderer* renderer, GskRenderNode* node, int scale);

    // What picture_ shows (when there is one), as GTK's serialised render nodes: equal bytes, equal pixels.
    Glib::RefPtr<Glib::Bytes> drawn_;
    int drawn_scale_ = 0;
    Glib::RefPtr<Gdk::Texture> picture_;
    graphene_rect_t picture_bounds_{};
};

}  // namespace glimgate
