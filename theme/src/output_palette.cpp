/*
 * Finds the palette for one monitor and maps between output names and file names. output_palette
 * reads the output's JSON file, hands it to palette_from_output_json, and falls back to
 * wal_palette when the file cannot be read or gives no palette. The JSON may nest its colours
 * under "colors" or list them at the top level.
 */
#include "theme/output.hpp"
#include "theme/paths.hpp"
#include "wal_json.hpp"
#include <textutil/text.hpp>

#include <nlohmann/json.hpp>

#include <array>

namespace theme {

// Puts one underscore in place of each code point outside ASCII letters, digits, '-', '.' and '_',
// so "DP 1/é" becomes "DP_1__". Different names can therefore share a result.
std::string sanitize_output_name(std::string_view output_name) {
    if (output_name.empty()) return "_";
    std::string sanitized;
    sanitized.reserve(output_name.size());
    std::size_t pos = 0;
    while (pos < output_name.size()) {
        const char32_t c = textutil::next_code_point(output_name, pos);
        const bool kept = (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') || c == U'-'
                          || c == U'.' || c == U'_';
        sanitized.push_back(kept ? static_cast<char>(c) : '_');
    }
    return sanitized;
}

std::optional<Palette> palette_from_output_json(std::string_view text) {
    using nlohmann::json;
    if (detail::has_bytes_the_reader_hides(text)) return std::nullopt;
    // The document object below is copied and written out again recursively.
    if (!detail::nesting_within_limit(text)) return std::nullopt;
    // With exceptions turned off, a syntax error yields a discarded value instead of a throw.
    const json document = json::parse(text.begin(), text.end(), nullptr, false, false);
    if (document.is_discarded()) return std::nullopt;
    if (document.is_object()) {
        const auto colours = document.find("colors");
        if (colours != document.end() && colours->is_object() && !colours->empty()) {
            return palette_from_wal_json(text);
        }
        static constexpr std::array flat_keys{"color1", "color2", "color3", "color4", "color5", "color6"};
        // One of these keys is enough for the flat form, which is also tried when "colors" is
        // empty or not an object.
        for (const char* key : flat_keys) {
            if (document.contains(key)) {
                // The flat form is the colour map itself; wrapping it keeps one reader for both forms.
                const json nested = {{"colors", document}};
                return palette_from_wal_json(nested.dump(-1, ' ', false, json::error_handler_t::replace));
            }
        }
    }
    return palette_from_wal_json(text);
}

Palette output_palette(std::string_view output_name) {
    const auto text = textutil::read_utf8_file(output_palette_file(output_name));
    if (text) {
        if (auto palette = palette_from_output_json(*text)) return std::move(*palette);
    }
    return wal_palette();
}

// Splits at the last dot: "DP-1.css" gives "DP-1", while ".css" and "DP-1.css.tmp" give nothing.
std::optional<std::string> output_theme_stem(const std::filesystem::path& changed_file) {
    const std::string name = changed_file.filename().string();
    if (name.empty() || name == "..") return std::nullopt;
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return std::nullopt;
    const std::string_view extension = std::string_view(name).substr(dot + 1);
    std::string stem = name.substr(0, dot);
    if (extension != "css" || !textutil::is_valid_utf8(stem)) return std::nullopt;
    return stem;
}

}  // namespace theme
