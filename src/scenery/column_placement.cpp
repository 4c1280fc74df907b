/*
 * Places the card first, then scales the header into the space left above it.
 */
#include "scenery/column_placement.hpp"

#include <algorithm>

namespace glimgate {

ColumnPlacement place_column(const ColumnSizes& sizes, std::optional<int> card_top) {
    ColumnPlacement placed;
    placed.card_width = std::min(sizes.card_width, sizes.width);
    placed.card_x = (sizes.width - placed.card_width) / 2;

    // Never below 0, so the clamp's bounds stay in order when the card is taller than the space.
    const int lowest_top = std::max(0, sizes.height - sizes.card_height);
    // With height 400, header 200 and card 300 this gives 150; the clamp lowers it to 100, and the
    // header is drawn at scale 0.5, just still shown.
    const int centred_top = (sizes.height - sizes.header_height - sizes.card_height) / 2 + sizes.header_height;
    placed.card_y = std::clamp(card_top.value_or(centred_top), 0, lowest_top);

    // Leaving here also keeps the division below from a zero height.
    if (sizes.header_height <= 0) {
        placed.header_shown = false;
        return placed;
    }
    placed.header_scale = std::min(1.0F, static_cast<float>(placed.card_y) / static_cast<float>(sizes.header_height));
    placed.header_shown = placed.header_scale >= smallest_header_scale;
    if (!placed.header_shown && !card_top) placed.card_y = lowest_top / 2;  // the card alone, centred
    const float scaled_width = static_cast<float>(sizes.header_width) * placed.header_scale;
    placed.header_x = (static_cast<float>(sizes.width) - scaled_width) / 2;
    placed.header_y = static_cast<float>(placed.card_y) - static_cast<float>(sizes.header_height) * placed.header_scale;
    return placed;
}

}  // namespace glimgate
