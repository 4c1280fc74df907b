#pragma once
// JPEG wallpapers decoded by libjpeg at a reduced size while reading, straight into a Cairo
// surface: a 4K or larger photograph never exists at its full size in memory.

#include "scenery/wallpaper_geometry.hpp"

#include <cairomm/surface.h>

#include <span>
#include <string>
#include <variant>

namespace glimgate {

// Whether the bytes start like a JPEG file (its start-of-image marker).
bool looks_like_jpeg(std::span<const unsigned char> bytes);

// The picture at `decode_size(stored size, target, ken_burns)` pixels, opaque (Cairo's
// RGB24), or why it could not be decoded: a truncated or damaged file fails instead of
// showing grey rows. Safe on any thread: it touches nothing but libjpeg and new surfaces.
std::variant<Cairo::RefPtr<Cairo::ImageSurface>, std::string> decode_jpeg(std::span<const unsigned char> bytes,
                                                                          PixelSize target, bool ken_burns);

}  // namespace glimgate
