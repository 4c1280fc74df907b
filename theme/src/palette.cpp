/*
 * Supplies two fixed palettes and works out which ink goes with a colour. relative_luminance drops
 * leading '#' characters, cuts out three two-byte parts, reads each as hexadecimal, converts it to
 * linear light and adds the weighted results. ink_for picks an ink from that number, and
 * color_table pairs colour names with their text, calling ink_for for the "on-" names. A part that
 * cannot be read counts as 0 instead of failing.
 */
#include "theme/palette.hpp"

#include <cmath>

namespace theme {

Palette builtin_palette() {
    return Palette{
        .bg = "#0c0c0c",
        .fg = "#e8e8e8",
        .surface = "#1a1a1a",
        .red = "#b98749",
        .green = "#cd9450",
        .yellow = "#e3a85c",
        .accent = "#eab672",
        .pink = "#f6c477",
        .teal = "#eabe82",
        .overlay = "#d8d8d8",
    };
}

Palette high_contrast_palette() {
    return Palette{
        .bg = "#000000",
        .fg = "#ffffff",
        .surface = "#000000",
        .red = "#ff8080",
        .green = "#80ff80",
        .yellow = "#ffff00",
        .accent = "#ffff00",
        .pink = "#ff99ff",
        .teal = "#00ffff",
        .overlay = "#ffffff",
    };
}

namespace {

bool is_char_boundary(std::string_view text, std::size_t index) {
    // The end of the text counts as a boundary, an index beyond it does not. Elsewhere, a UTF-8
    // continuation byte, 10xxxxxx, is no boundary.
    if (index >= text.size()) return index == text.size();
    return (static_cast<unsigned char>(text[index]) & 0xC0u) != 0x80u;
}

std::string_view byte_range(std::string_view text, std::size_t begin, std::size_t end) {
    // The empty view stands for a missing channel: "ab12" has no bytes 4 to 6, so its blue reads
    // as 0.
    if (end > text.size() || !is_char_boundary(text, begin) || !is_char_boundary(text, end)) return {};
    return text.substr(begin, end - begin);
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A part of at most two characters read as hexadecimal with an optional single "+"; 0 when unreadable.
unsigned channel_value(std::string_view part) {
    if (!part.empty() && part.front() == '+') part.remove_prefix(1);
    if (part.empty()) return 0;
    unsigned value = 0;
    for (char c : part) {
        const int digit = hex_digit(c);
        if (digit < 0) return 0;
        // For "ff" this gives 15, then 15 * 16 + 15 = 255.
        value = value * 16 + static_cast<unsigned>(digit);
    }
    return value;
}

float linear_channel(unsigned value) {
    const float c = static_cast<float>(value) / 255.0f;
    // Values up to 10 take the straight part of the curve: 10 / 255 is about 0.039, 11 / 255 about
    // 0.043.
    if (c <= 0.04045f) return c / 12.92f;
    return std::pow((c + 0.055f) / 1.055f, 2.4f);
}

}  // namespace

float relative_luminance(std::string_view color) {
    while (!color.empty() && color.front() == '#') color.remove_prefix(1);
    const float r = linear_channel(channel_value(byte_range(color, 0, 2)));
    const float g = linear_channel(channel_value(byte_range(color, 2, 4)));
    const float b = linear_channel(channel_value(byte_range(color, 4, 6)));
    const float weighted_r = 0.2126f * r;
    const float weighted_g = 0.7152f * g;
    const float weighted_b = 0.0722f * b;
    return weighted_r + weighted_g + weighted_b;
}

// Pure red, at 0.2126, gets the dark ink and pure blue, at 0.0722, the light one.
std::string_view ink_for(std::string_view color) { return relative_luminance(color) > 0.179f ? dark_ink : light_ink; }

// The name "blue" gives the accent colour, so both names resolve to the same text.
ColorTable color_table(const Palette& p) {
    return {
        {"bg", p.bg},
        {"fg", p.fg},
        {"surface", p.surface},
        {"overlay", p.overlay},
        {"accent", p.accent},
        {"red", p.red},
        {"green", p.green},
        {"yellow", p.yellow},
        {"blue", p.accent},
        {"pink", p.pink},
        {"teal", p.teal},
        {"on-bg", std::string(ink_for(p.bg))},
        {"on-surface", std::string(ink_for(p.surface))},
        {"on-accent", std::string(ink_for(p.accent))},
        {"on-red", std::string(ink_for(p.red))},
        {"on-overlay", std::string(ink_for(p.overlay))},
    };
}

}  // namespace theme
