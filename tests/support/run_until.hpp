#pragma once
// Waiting for a state in tests that drive the GLib main context.

#include <glib.h>
#include <glibmm/main.h>

#include <functional>

namespace glimgate::testing {

// Runs the default main context until `done` holds. The guard only turns a hang into a
// failure; nothing is expected to come near it.
inline bool run_until(const std::function<bool()>& done, unsigned guard_ms = 60000) {
    bool gave_up = false;
    auto guard = Glib::signal_timeout().connect([&] { return gave_up = true, false; }, guard_ms);
    while (!done() && !gave_up) g_main_context_iteration(nullptr, TRUE);
    guard.disconnect();
    return done();
}

}  // namespace glimgate::testing
