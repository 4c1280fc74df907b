#pragma once
// Per-window theming steps shared by the public entry point, the signal
// handlers and the inspection helpers.

#include "gtk_state.hpp"

#include <string>
#include <string_view>

namespace theme::detail {

// How a window is re-themed when it is already themed for the same output with the
// same generator: an explicit attach reloads the palette; the window's own signals
// (realize, map, entering a monitor) have nothing new to apply and skip the work.
enum class Unchanged { reload, skip };

void apply_output_theme(ThreadState& state, GtkWindow* window, const std::string& output_name,
                        const ExtraGenerator& generator, Unchanged unchanged);
void follow_window_output(ThreadState& state, GtkWindow* window, const ExtraGenerator& generator, Unchanged unchanged);
void watch_surface_monitor(GtkWindow* window, const ExtraGenerator& generator);
void reload_output_theme(ThreadState& state, std::string_view stem);

}  // namespace theme::detail
