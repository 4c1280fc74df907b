#pragma once
// Waiting for a state in tests that drive the GLib main context.

#include <glib.h>

#include <chrono>
#include <functional>

namespace glimgate::testing {

// Runs the default main context until `done` holds, asking it once after each turn (it may
// take what it checks). The limit only turns a hang into a failure; nothing is expected to come
// near it. The context also wakes every few milliseconds, because some states are reached on
// another thread without waking it.
inline bool run_until(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::milliseconds(60000)) {
    bool gave_up = false;
    const guint guard = g_timeout_add(
        static_cast<guint>(limit.count()),
        [](gpointer flag) -> gboolean {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &gave_up);
    const guint wake = g_timeout_add(
        5, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    bool reached = done();
    while (!reached && !gave_up) {
        g_main_context_iteration(nullptr, TRUE);
        reached = done();
    }
    if (!gave_up) g_source_remove(guard);
    g_source_remove(wake);
    return reached;
}

// Serves the main context for a span, for what must not happen in it.
inline void run_for(std::chrono::milliseconds span) {
    run_until([] { return false; }, span);
}

}  // namespace glimgate::testing
