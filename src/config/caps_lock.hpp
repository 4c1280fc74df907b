#pragma once
// The [caps_lock] settings.

namespace glimgate::config {

struct CapsLock {
    // Warn on a masked prompt while Caps Lock is on.
    bool warning = true;
};

}  // namespace glimgate::config
