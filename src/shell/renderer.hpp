#pragma once
// Which of GTK's renderers draws the greeter: decided before GTK initialises.

namespace glimgate {

bool has_gpu_render_node();

// Chooses GTK's software renderer when the machine has no GPU render node,
// unless GSK_RENDERER is already set, and keeps GDK from loading GL whenever
// that renderer is in use. Must run before GTK initialises.
void prefer_cairo_renderer_without_gpu();

}  // namespace glimgate
