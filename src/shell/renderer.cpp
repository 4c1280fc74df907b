#include "shell/renderer.hpp"

#include <glib.h>
#include <malloc.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace glimgate {

bool has_gpu_render_node() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
        if (entry.path().filename().string().rfind("renderD", 0) == 0) return true;
    }
    return false;
}

void prefer_cairo_renderer_without_gpu() {
    // Without a GPU the GL renderer rasterises in software: slower to first frame,
    // twice the memory and several times the idle CPU of the cairo renderer.
    if (std::getenv("GSK_RENDERER") == nullptr && !has_gpu_render_node()) g_setenv("GSK_RENDERER", "cairo", FALSE);
    // The cairo renderer draws without GL, yet GDK still loads and probes a GL
    // driver while it initialises: tens of milliseconds and megabytes for nothing.
    const char* renderer = std::getenv("GSK_RENDERER");
    if (renderer != nullptr && std::string_view(renderer) == "cairo") {
        const char* debug = std::getenv("GDK_DEBUG");
        const std::string flags =
            debug != nullptr && *debug != '\0' ? std::string(debug) + ",gl-disable" : "gl-disable";
        g_setenv("GDK_DEBUG", flags.c_str(), TRUE);
    }
}

void keep_freed_frame_buffers(const config::Background& background) {
    if (background.mode != config::BackgroundMode::Image || !background.ken_burns) return;
    // Buffers up to glibc's largest bound (32 MiB, a little under a 4K window's) come from the heap
    // rather than fresh mappings, and freed ones stay there.
    constexpr int mapped_from = 32 << 20;
    constexpr int trimmed_from = 64 << 20;
    mallopt(M_MMAP_THRESHOLD, mapped_from);
    mallopt(M_TRIM_THRESHOLD, trimmed_from);
}

}  // namespace glimgate
