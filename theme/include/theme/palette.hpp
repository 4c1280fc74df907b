#pragma once
// The palette a window is coloured with, its derived ink colours and the
// wallpaper-derived palette file.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace theme {

// Colour texts are kept exactly as read; nothing is validated.
struct Palette {
    std::string bg;
    std::string fg;
    std::string surface;
    std::string red;
    std::string green;
    std::string yellow;
    std::string accent;
    std::string pink;
    std::string teal;
    std::string overlay;

    bool operator==(const Palette&) const = default;
};

inline constexpr std::string_view dark_ink = "#11111b";
inline constexpr std::string_view light_ink = "#f5f5f5";

Palette builtin_palette();

// Black and white with yellow for what is chosen or focused: every text reaches at least 7:1
// against what it stands on.
Palette high_contrast_palette();

// Reads a pywal "colors.json" document; nullopt when it is not a valid one.
std::optional<Palette> palette_from_wal_json(std::string_view text);

// The wallpaper palette file, or the built-in palette when it cannot be used.
Palette wal_palette();

// WCAG relative luminance of a "#rrggbb" text; unreadable channels count as 0.
float relative_luminance(std::string_view color);

// The ink that stays legible on the given background.
std::string_view ink_for(std::string_view color);

using ColorTable = std::vector<std::pair<std::string, std::string>>;

// The sixteen named colours a palette exports to stylesheets, in a fixed order.
ColorTable color_table(const Palette& palette);

}  // namespace theme
