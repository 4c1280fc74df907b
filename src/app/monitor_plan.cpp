/*
 * Picks the card's monitor, preferring the configured output over the one the compositor chose,
 * and then lists the others for backdrops.
 */
#include "app/monitor_plan.hpp"

#include <algorithm>

namespace glimgate {

MonitorPlan plan_monitors(const std::vector<std::string>& connectors, const config::Monitors& settings,
                          std::optional<std::size_t> card_now) {
    MonitorPlan plan;
    // Monitors without a connector have empty names, so searching for an empty setting could match
    // one of them.
    const auto named = settings.card_output.empty()
                           ? connectors.end()
                           : std::find(connectors.begin(), connectors.end(), settings.card_output);
    if (named != connectors.end()) {
        plan.card = static_cast<std::size_t>(named - connectors.begin());
        plan.place_card = true;
    } else if (card_now && *card_now < connectors.size()) {
        plan.card = card_now;
    }
    // While the card's monitor is unknown no backdrop is planned, as it might cover the card. With
    // three monitors and the card on 1, backdrops becomes {0, 2}.
    if (!settings.cover_others || !plan.card) return plan;
    for (std::size_t i = 0; i < connectors.size(); ++i)
        if (i != *plan.card) plan.backdrops.push_back(i);
    return plan;
}

}  // namespace glimgate
