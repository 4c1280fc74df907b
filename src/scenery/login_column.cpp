/*
 * Lays out two borrowed widgets, a header above a card, and keeps the card's top edge steady while
 * the column's size is unchanged. Measuring reports how much room the pair wants; allocation
 * measures both children again, hands the sizes to place_column and applies the placement it
 * returns. That placement is stored, and the card's top is remembered with the width and height it
 * was chosen for.
 */
#include "scenery/login_column.hpp"

#include <gtk/gtk.h>

#include <algorithm>

namespace glimgate {

namespace {

struct Size {
    int minimum = 0;
    int natural = 0;
};

Size measured(const Gtk::Widget& widget, Gtk::Orientation orientation, int for_size) {
    int minimum = 0;
    int natural = 0;
    int unused_minimum_baseline = -1;
    int unused_natural_baseline = -1;
    widget.measure(orientation, for_size, minimum, natural, unused_minimum_baseline, unused_natural_baseline);
    return {minimum, natural};
}

void set_plain_role(void* g_class, void*) {
    gtk_widget_class_set_accessible_role(GTK_WIDGET_CLASS(g_class), GTK_ACCESSIBLE_ROLE_GENERIC);
}

}  // namespace

LoginColumnClassInit::LoginColumnClassInit() : Glib::ExtraClassInit(set_plain_role) {}

LoginColumn::LoginColumn(Gtk::Widget& header, Gtk::Widget& card)
    : Glib::ObjectBase("GlimgateLoginColumn"), header_(header), card_(card) {
    header_.set_parent(*this);
    card_.set_parent(*this);
}

LoginColumn::~LoginColumn() {
    header_.unparent();
    card_.unparent();
}

Gtk::SizeRequestMode LoginColumn::get_request_mode_vfunc() const { return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH; }

// The card alone is what must fit; the clock gives way on a small screen.
void LoginColumn::measure_vfunc(Gtk::Orientation orientation, int for_size, int& minimum, int& natural,
                                int& minimum_baseline, int& natural_baseline) const {
    minimum_baseline = -1;
    natural_baseline = -1;
    const auto card = measured(card_, orientation, for_size);
    // A hidden header counts as 0 by 0. A visible one is measured unconstrained (-1) in both
    // directions, since it is scaled to fit rather than wrapped.
    const auto header = header_.get_visible() ? measured(header_, orientation, -1) : Size{};
    minimum = card.minimum;
    if (orientation == Gtk::Orientation::HORIZONTAL) natural = std::max(card.natural, header.natural);
    else natural = card.natural + header.natural;
}

void LoginColumn::size_allocate_vfunc(int width, int height, int baseline) {
    ColumnSizes sizes{width, height};
    const auto card_width = measured(card_, Gtk::Orientation::HORIZONTAL, -1);
    // The natural width, cut to the space but never below the minimum: with minimum 300 and
    // natural 400, a width of 350 gives 350 and a width of 200 still gives 300.
    sizes.card_width = std::max(card_width.minimum, std::min(card_width.natural, width));
    sizes.card_height = measured(card_, Gtk::Orientation::VERTICAL, sizes.card_width).natural;
    if (header_.get_visible()) {
        sizes.header_width = measured(header_, Gtk::Orientation::HORIZONTAL, -1).natural;
        sizes.header_height = measured(header_, Gtk::Orientation::VERTICAL, sizes.header_width).natural;
    }
    const std::pair<int, int> space{width, height};
    std::optional<int> kept;
    if (card_top_ && card_top_->first == space) kept = card_top_->second;
    placement_ = place_column(sizes, kept);
    // Stored only when no top was kept, so later allocations at the same size reuse the first
    // choice even if the card's height has changed.
    if (!kept) card_top_.emplace(space, placement_.card_y);

    card_.size_allocate(Gtk::Allocation(placement_.card_x, placement_.card_y, placement_.card_width, sizes.card_height),
                        baseline);
    header_.set_child_visible(placement_.header_shown);
    if (!placement_.header_shown) return;
    // Moves first, then scales: the header is allocated at its natural size and only its drawing
    // shrinks, so its corner lands exactly on header_x, header_y.
    graphene_point_t corner{placement_.header_x, placement_.header_y};
    GskTransform* transform = gsk_transform_translate(nullptr, &corner);
    transform = gsk_transform_scale(transform, placement_.header_scale, placement_.header_scale);
    // Takes the transform.
    gtk_widget_allocate(header_.gobj(), sizes.header_width, sizes.header_height, -1, transform);
}

}  // namespace glimgate
