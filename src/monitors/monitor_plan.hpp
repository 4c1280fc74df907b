#pragma once
// Which monitor shows the login card and which ones get a backdrop window: decided
// from the monitors' connector names alone, so it needs no display.

#include "config/monitors.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace glimgate {

struct MonitorPlan {
    // Index of the monitor with the card; empty while that is not known yet.
    std::optional<std::size_t> card;
    // The card is put on `card` by the greeter rather than left where the compositor put it.
    bool place_card = false;
    // Monitors that get a backdrop, in list order.
    std::vector<std::size_t> backdrops;
};

// A monitor's place in the output layout, in the display's logical pixels.
struct Area {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Area&) const = default;
};

// Whether a window of this size lies over several monitors at once, as compositors that stretch every
// window over the whole output layout make it (cage does by default). Then no window can be put on one
// monitor: only the window's content can be.
bool spans_monitors(int width, int height, const std::vector<Area>& monitors);

struct Margins {
    int start = 0;
    int end = 0;
    int top = 0;
    int bottom = 0;
    bool operator==(const Margins&) const = default;
};

// The margins that centre content on `monitor` within a window over all of `monitors`.
Margins margins_onto(const Area& monitor, const std::vector<Area>& monitors);

// `connectors` lists the monitors in the display's order (empty names for monitors without
// one); `card_now` is the monitor the compositor showed the card on, when known. A configured
// output that is not connected counts as not configured, until it appears.
MonitorPlan plan_monitors(const std::vector<std::string>& connectors, const config::Monitors& settings,
                          std::optional<std::size_t> card_now);

}  // namespace glimgate
