#pragma once
// The [accessibility] settings.

namespace glimgate::config {

struct Accessibility {
    // The button beside the power row that opens the accessibility menu.
    bool menu = true;
    // What is on from the start; the menu can still turn each off.
    bool high_contrast = false;
    bool large_text = false;
    bool screen_reader = false;
};

}  // namespace glimgate::config
