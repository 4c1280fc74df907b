#pragma once
// Waiting for a state in tests that drive the GLib main context.

#include <glib.h>

#include <chrono>
#include <functional>

namespace theme_test {

// Iterates the default main context until done() holds or the limit passes; polls, because
// a file monitor's event may be pending before the context is woken.
inline bool run_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
    }
    return true;
}

inline void run_for(std::chrono::milliseconds duration) {
    run_until([] { return false; }, duration);
}

}  // namespace theme_test
