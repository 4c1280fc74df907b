#pragma once
// Which of GTK's renderers draws the greeter: decided before GTK initialises.

#include "config/config.hpp"

namespace glimgate {

bool has_gpu_render_node();

// Chooses GTK's software renderer when the machine has no GPU render node,
// unless GSK_RENDERER is already set, and keeps GDK from loading GL whenever
// that renderer is in use. Must run before GTK initialises.
void prefer_cairo_renderer_without_gpu();

// Under a moving wallpaper GTK's software renderer allocates and frees several window-sized buffers
// a frame. glibc hands the freed memory back to the kernel, and the next frame faults every page of
// it in again: a third of a frame's CPU. With a moving wallpaper the freed buffers are kept instead.
void keep_freed_frame_buffers(const config::Background& background);

}  // namespace glimgate
