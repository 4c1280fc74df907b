#pragma once
// The [keyboard] settings.

namespace glimgate::config {

struct Keyboard {
    // Name the active layout on the answer field where more than one is configured.
    bool show_layout = false;
};

}  // namespace glimgate::config
