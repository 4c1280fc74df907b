/*
 * Gives the same text to both palette readers. A palette from the first is compared with a
 * separate plain JSON parse of that text, while one from the second is checked for UTF-8 hues
 * alone.
 */
#include "theme/palette.hpp"

#include "property.hpp"
#include "theme/output.hpp"
#include <textutil/text.hpp>

#include <nlohmann/json.hpp>

#include <array>

using glimgate_fuzz::require;

namespace {

// The order must match color1 to color6 in check_against_document, where accent stands for color4.
// The pointers are valid while the palette lives.
std::array<const std::string*, 6> hues(const theme::Palette& palette) {
    return {&palette.red, &palette.green, &palette.yellow, &palette.accent, &palette.pink, &palette.teal};
}

// Each hue is the built-in one or, for a document read in full by the plain reader, the document's own text.
void check_against_document(const theme::Palette& palette, std::string_view text) {
    const auto builtin = theme::builtin_palette();
    require(palette.bg == builtin.bg && palette.fg == builtin.fg && palette.surface == builtin.surface
                && palette.overlay == builtin.overlay,
            "neutral colours are never read from a file");
    // The last two arguments turn off exceptions and comments, so malformed text gives a discarded
    // document.
    const auto document = nlohmann::json::parse(text.begin(), text.end(), nullptr, false, false);
    const auto names = std::array{"color1", "color2", "color3", "color4", "color5", "color6"};
    const auto read = hues(palette);
    const auto fallback = hues(builtin);
    for (std::size_t index = 0; index < names.size(); ++index) {
        require(textutil::is_valid_utf8(*read[index]), "colours are UTF-8 text");
        // If the plain parse has nothing to compare with, the UTF-8 check is all that applies. The
        // contains test also guards the lookup below, as operator[] on a const document needs the
        // key to exist.
        if (document.is_discarded() || !document.is_object() || !document.contains("colors")) continue;
        const auto& colours = document["colors"];
        if (!colours.is_object() || !colours.contains(names[index])) {
            require(*read[index] == *fallback[index], "a missing colour keeps the built-in one");
        } else if (colours[names[index]].is_string()) {
            // A colour that is present but not a string matches neither branch and is left
            // unjudged.
            require(*read[index] == colours[names[index]].get<std::string>(), "a colour is read as written");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto text = glimgate_fuzz::as_text(data, size);
    if (const auto palette = theme::palette_from_wal_json(text)) check_against_document(*palette, text);
    if (const auto palette = theme::palette_from_output_json(text)) {
        for (const auto* colour : hues(*palette)) require(textutil::is_valid_utf8(*colour), "colours are UTF-8 text");
    }
    return 0;
}
