/*
 * Works out the card's monitor, the backdrops and the content margins from plain names and
 * rectangles. Both spans_monitors and margins_onto measure against the box around all monitors,
 * while plan_monitors deals in indexes into the connector list, so its result holds only for the
 * list it was given.
 */
#include "monitors/monitor_plan.hpp"

#include <algorithm>

namespace glimgate {

namespace {

Area bounding_box(const std::vector<Area>& monitors) {
    if (monitors.empty()) return {};
    // Starts from the first monitor rather than from zero, as a layout need not touch the origin.
    int left = monitors.front().x, top = monitors.front().y;
    int right = left + monitors.front().width, bottom = top + monitors.front().height;
    for (const auto& m : monitors) {
        left = std::min(left, m.x);
        top = std::min(top, m.y);
        right = std::max(right, m.x + m.width);
        bottom = std::max(bottom, m.y + m.height);
    }
    return {left, top, right - left, bottom - top};
}

}  // namespace

bool spans_monitors(int width, int height, const std::vector<Area>& monitors) {
    const Area box = bounding_box(monitors);
    // Mirrored monitors share one place: a window over all of them is over each of them.
    const bool box_exceeds_each = std::all_of(
        monitors.begin(), monitors.end(), [&](const Area& m) { return box.width > m.width || box.height > m.height; });
    // A pixel of rounding either way, as scaled sizes come.
    return monitors.size() > 1 && box_exceeds_each && width >= box.width - 1 && height >= box.height - 1;
}

// For the right one of two 1920-wide monitors side by side, start is 1920 and end is 0 + 3840 -
// 1920 - 1920 = 0, which leaves exactly that monitor's width for the content.
Margins margins_onto(const Area& monitor, const std::vector<Area>& monitors) {
    const Area box = bounding_box(monitors);
    return {std::max(0, monitor.x - box.x), std::max(0, box.x + box.width - monitor.x - monitor.width),
            std::max(0, monitor.y - box.y), std::max(0, box.y + box.height - monitor.y - monitor.height)};
}

MonitorPlan plan_monitors(const std::vector<std::string>& connectors, const config::Monitors& settings,
                          std::optional<std::size_t> card_now) {
    MonitorPlan plan;
    // An empty setting must skip the search, or it would match a monitor whose connector name is
    // still empty.
    const auto named = settings.card_output.empty()
                           ? connectors.end()
                           : std::find(connectors.begin(), connectors.end(), settings.card_output);
    if (named != connectors.end()) {
        plan.card = static_cast<std::size_t>(named - connectors.begin());
        plan.place_card = true;
    } else if (card_now && *card_now < connectors.size()) {
        plan.card = card_now;
    }
    // While the card's monitor is unknown there are no backdrops, since one of them could land on
    // top of the card.
    if (!settings.cover_others || !plan.card) return plan;
    for (std::size_t i = 0; i < connectors.size(); ++i)
        if (i != *plan.card) plan.backdrops.push_back(i);
    return plan;
}

}  // namespace glimgate
