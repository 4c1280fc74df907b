#pragma once
// The clock above the card, laid out by place_column: the card keeps its top edge while its
// contents change, and the clock shrinks or steps aside on a screen too small for both.

#include "scenery/column_placement.hpp"

// glibmm's own header trips this warning; nothing here moves the class.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wvirtual-move-assign"
#include <glibmm/extraclassinit.h>
#pragma GCC diagnostic pop
#include <gtkmm/widget.h>

#include <optional>
#include <utility>

namespace glimgate {

// Gives the column the role of a plain box: a screen reader passes through it to the clock and card.
class LoginColumnClassInit : public Glib::ExtraClassInit {
public:
    LoginColumnClassInit();
};

class LoginColumn : public LoginColumnClassInit, public Gtk::Widget {
public:
    LoginColumn(Gtk::Widget& header, Gtk::Widget& card);
    ~LoginColumn() override;
    LoginColumn(const LoginColumn&) = delete;
    LoginColumn& operator=(const LoginColumn&) = delete;

    // How the last allocation placed the two; for tests.
    const ColumnPlacement& placement() const { return placement_; }

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void measure_vfunc(Gtk::Orientation orientation, int for_size, int& minimum, int& natural, int& minimum_baseline,
                       int& natural_baseline) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;

private:
    Gtk::Widget& header_;
    Gtk::Widget& card_;
    ColumnPlacement placement_;
    // The card's top edge for the space it was chosen in.
    std::optional<std::pair<std::pair<int, int>, int>> card_top_;
};

}  // namespace glimgate
