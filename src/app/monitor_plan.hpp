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

// `connectors` lists the monitors in the display's order (empty names for monitors without
// one); `card_now` is the monitor the compositor showed the card on, when known. A configured
// output that is not connected counts as not configured, until it appears.
MonitorPlan plan_monitors(const std::vector<std::string>& connectors, const config::Monitors& settings,
                          std::optional<std::size_t> card_now);

}  // namespace glimgate
