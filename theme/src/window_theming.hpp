#pragma once
// Per-window theming steps shared by the public entry point, the signal
// handlers and the inspection helpers.

#include <string>
#include <string_view>

#include "gtk_state.hpp"

namespace theme::detail {

void apply_output_theme(ThreadState& state, GtkWindow* window, const std::string& output_name,
                        const ExtraGenerator& generator);
void follow_window_output(ThreadState& state, GtkWindow* window, const ExtraGenerator& generator);
void watch_surface_monitor(GtkWindow* window, const ExtraGenerator& generator);
void reload_output_theme(ThreadState& state, std::string_view stem);

}  // namespace theme::detail
