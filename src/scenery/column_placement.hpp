#pragma once
// Where the clock and the card go on a screen of a given size. The card keeps its top edge while
// its contents change, so nothing above a growing or shrinking part moves under the pointer; the
// clock gives way (smaller, then gone) before the card is cut by a small screen.

#include <optional>

namespace glimgate {

struct ColumnSizes {
    int width = 0;  // the space given, after margins
    int height = 0;
    int header_width = 0;  // the clock, date and rule at their natural size
    int header_height = 0;
    int card_width = 0;  // the card at the width it is given
    int card_height = 0;
};

struct ColumnPlacement {
    int card_x = 0;
    int card_y = 0;
    int card_width = 0;
    // The header is drawn at header_scale with its top-left corner here, or not at all.
    bool header_shown = true;
    float header_scale = 1.0F;
    float header_x = 0;
    float header_y = 0;
};

// Below this the clock would be too small to read: it steps aside instead.
inline constexpr float smallest_header_scale = 0.5F;

// `card_top` is the card's top edge chosen earlier for the same space, if any; the result keeps it
// while the card fits below it.
ColumnPlacement place_column(const ColumnSizes& sizes, std::optional<int> card_top);

}  // namespace glimgate
