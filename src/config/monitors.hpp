#pragma once
// The [monitors] settings: which output shows the login card, and what the other outputs show.

#include <string>

namespace glimgate::config {

struct Monitors {
    // Connector name of the output for the card, such as "HDMI-A-1"; empty: wherever the compositor puts it.
    std::string card_output;
    // Off by default: the other outputs keep what the compositor shows there.
    bool cover_others = false;
    // The clock and date line on the covered outputs too.
    bool clock_on_others = false;
};

}  // namespace glimgate::config
