/*
 * Draws a widget into a snapshot of its own, then shows that drawing as a texture. show still runs
 * the widget's drawing on each call, but compares the serialised result with the last one and
 * renders a new texture only when the bytes or the scale differ.
 */
#include "scenery/kept_picture.hpp"

#include <gtk/gtk.h>
#include <gtkmm/native.h>

#include <cmath>
#include <memory>

namespace glimgate {

namespace {

struct NodeUnref {
    void operator()(GskRenderNode* node) const { gsk_render_node_unref(node); }
};
using Node = std::unique_ptr<GskRenderNode, NodeUnref>;

}  // namespace

void KeptPicture::show(Gtk::Widget& widget, const Glib::RefPtr<Gtk::Snapshot>& snapshot,
                       const std::function<void(const Glib::RefPtr<Gtk::Snapshot>&)>& draw) {
    auto* native = widget.get_native();
    GskRenderer* renderer = native != nullptr ? gtk_native_get_renderer(native->gobj()) : nullptr;
    if (renderer == nullptr) {
        draw(snapshot);
        return;
    }
    auto own = Gtk::Snapshot::create();
    draw(own);
    // Freeing the snapshot consumes a reference, so it is given an extra one; `own` still releases
    // its own.
    const Node node{gtk_snapshot_free_to_node(GTK_SNAPSHOT(g_object_ref(own->gobj())))};
    if (!node) return;
    const int scale = widget.get_scale_factor();
    auto drawn = Glib::wrap(gsk_render_node_serialize(node.get()));
    // picture_ is tested first because drawn_ is null until a picture has been made and again
    // after forget.
    const bool unchanged = picture_ && scale == drawn_scale_ && g_bytes_equal(drawn->gobj(), drawn_->gobj()) != FALSE;
    if (!unchanged && !draw_picture(renderer, node.get(), scale)) {
        gtk_snapshot_append_node(snapshot->gobj(), node.get());
        return;
    }
    drawn_ = std::move(drawn);
    drawn_scale_ = scale;
    gtk_snapshot_append_texture(snapshot->gobj(), picture_->gobj(), &picture_bounds_);
}

bool KeptPicture::draw_picture(GskRenderer* renderer, GskRenderNode* node, int scale) {
    graphene_rect_t bounds;
    gsk_render_node_get_bounds(node, &bounds);
    // Dropped before anything can fail: after a failure the next show finds no picture and tries
    // again.
    picture_.reset();
    const auto factor = static_cast<float>(scale);
    // Whole device pixels, so that the picture is copied onto the screen's pixels unfiltered.
    const float left = std::floor(bounds.origin.x * factor);
    const float top = std::floor(bounds.origin.y * factor);
    const float right = std::ceil((bounds.origin.x + bounds.size.width) * factor);
    const float bottom = std::ceil((bounds.origin.y + bounds.size.height) * factor);
    if (right <= left || bottom <= top) return false;
    // GSK writes a scale of 1 as no transform at all.
    GskTransform* scaling = gsk_transform_scale(nullptr, factor, factor);
    // Both branches yield a reference for Node to release. The transform node keeps its own
    // reference to the transform.
    const Node scaled{scaling != nullptr ? gsk_transform_node_new(node, scaling) : gsk_render_node_ref(node)};
    gsk_transform_unref(scaling);
    graphene_rect_t viewport;
    graphene_rect_init(&viewport, left, top, right - left, bottom - top);
    picture_ = Glib::wrap(gsk_renderer_render_texture(renderer, scaled.get(), &viewport));
    // Back in the widget's units: at scale 2, an x of 0.3 and a width of 10 give device edges 0
    // and 21, so the picture is 10.5 wide.
    graphene_rect_init(&picture_bounds_, left / factor, top / factor, (right - left) / factor, (bottom - top) / factor);
    return static_cast<bool>(picture_);
}

void KeptPicture::forget() {
    picture_.reset();
    drawn_.reset();
}

}  // namespace glimgate
