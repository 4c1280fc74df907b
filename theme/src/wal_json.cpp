/*
 * Reads a pywal colour document strictly and lays its colours over the builtin palette.
 * wal_palette finds and loads the file, and parse_wal_colors streams the text through
 * WalColorsReader, whose handlers return false to stop the parser at the first thing they do not
 * accept. palette_from_color_map then overrides the fields that have a matching key. A rejected
 * document gives nullopt, which wal_palette turns into the builtin palette. nesting_within_limit
 * is a separate check with its own small handler.
 */
#include "wal_json.hpp"

#include "theme/paths.hpp"
#include <textutil/text.hpp>

#include <nlohmann/json.hpp>

namespace theme::detail {
namespace {

using nlohmann::json;

// Walks the document's events so that a repeated "colors" member and the
// type of every color value are seen, which a parsed DOM would hide.
class WalColorsReader final : public nlohmann::json_sax<json> {
public:
    // Filled while parsing, so it may be partial after a rejection; parse_wal_colors takes it only
    // on success.
    ColorMap colors;

    // Scalars other than strings arrive as nullptr: refused as a colour value, ignored in
    // unrelated members.
    bool null() override { return scalar(nullptr); }
    bool boolean(bool) override { return scalar(nullptr); }
    bool number_integer(number_integer_t) override { return scalar(nullptr); }
    bool number_unsigned(number_unsigned_t) override { return scalar(nullptr); }
    bool number_float(number_float_t, const string_t&) override { return scalar(nullptr); }
    bool string(string_t& value) override { return scalar(&value); }
    bool binary(binary_t&) override { return false; }

    bool start_object(std::size_t) override { return open(true); }
    bool start_array(std::size_t) override { return open(false); }

    bool end_object() override {
        // open() refuses containers inside the color map, so an object that closes at depth 2
        // while in_colors_ is set is the map itself.
        if (in_colors_ && depth_ == 2) in_colors_ = false;
        --depth_;
        return true;
    }
    bool end_array() override {
        --depth_;
        return true;
    }

    bool key(string_t& name) override {
        if (in_colors_ && depth_ == 2) {
            // Key and value are separate events, so the name waits here until scalar() stores the
            // pair.
            pending_key_ = std::move(name);
        } else if (depth_ == 1 && !top_is_array_) {
            next_is_colors_ = false;
            if (name == "colors") {
                // A second top-level "colors" member makes the whole document invalid.
                if (colors_seen_) return false;
                colors_seen_ = true;
                next_is_colors_ = true;
            }
        }
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    // Number of open containers: 1 inside the top-level one, 2 inside the color map.
    int depth_ = 0;
    bool top_is_array_ = false;
    bool colors_seen_ = false;
    bool next_is_colors_ = false;
    bool in_colors_ = false;
    std::size_t array_elements_ = 0;
    std::string pending_key_;

    // The value about to start is the color map itself (the "colors" member,
    // or the single element of the sequence form).
    bool value_is_color_map() {
        // Has a side effect: a true answer for the "colors" member uses up next_is_colors_, so
        // call it once per value.
        if (depth_ != 1) return false;
        if (top_is_array_) return true;
        if (!next_is_colors_) return false;
        next_is_colors_ = false;
        return true;
    }

    bool scalar(string_t* text) {
        // A document that is a bare scalar, such as 42, is refused.
        if (depth_ == 0) return false;
        if (in_colors_ && depth_ == 2) {
            if (text == nullptr) return false;
            // A color name that is repeated within the map keeps its last value.
            colors.insert_or_assign(std::move(pending_key_), std::move(*text));
            return true;
        }
        // Refuses a scalar in place of the map, as in {"colors": 1} or [1].
        return !value_is_color_map();
    }

    bool open(bool is_object) {
        // Tested before the increment, so 16 levels pass and the 17th is refused, the same limit
        // as in NestingDepth.
        if (depth_ >= max_palette_nesting) return false;
        if (depth_ == 0) {
            top_is_array_ = !is_object;
            depth_ = 1;
            return true;
        }
        if (in_colors_ && depth_ == 2) return false;
        if (value_is_color_map()) {
            if (!is_object) return false;
            // The sequence form holds at most one map; an empty array passes and gives an empty
            // map.
            if (top_is_array_ && ++array_elements_ > 1) return false;
            in_colors_ = true;
        }
        ++depth_;
        return true;
    }
};

// Counts nesting only; iterative, so any depth is seen without recursion.
class NestingDepth final : public nlohmann::json_sax<json> {
public:
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool key(string_t&) override { return true; }
    bool start_object(std::size_t) override { return ++depth_ <= max_palette_nesting; }
    bool start_array(std::size_t) override { return ++depth_ <= max_palette_nesting; }
    bool end_object() override { return --depth_ >= 0; }
    bool end_array() override { return --depth_ >= 0; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    int depth_ = 0;
};

}  // namespace

bool nesting_within_limit(std::string_view text) {
    NestingDepth depth;
    try {
        // The last two arguments demand that nothing follows the document and treat comments as
        // errors.
        return json::sax_parse(text.begin(), text.end(), &depth, json::input_format_t::json, true, false);
    } catch (const json::exception&) {
        return false;
    }
}

bool has_bytes_the_reader_hides(std::string_view text) {
    return text.starts_with("\xEF\xBB\xBF") || text.find('\0') != std::string_view::npos;
}

std::optional<ColorMap> parse_wal_colors(std::string_view text) {
    if (has_bytes_the_reader_hides(text)) return std::nullopt;
    WalColorsReader reader;
    try {
        if (!json::sax_parse(text.begin(), text.end(), &reader, json::input_format_t::json, true, false)) {
            return std::nullopt;
        }
    } catch (const json::exception&) {
        return std::nullopt;
    }
    // A member of a local object is not moved implicitly, so without std::move the map would be
    // copied.
    return std::move(reader.colors);
}

// Missing keys keep their builtin value, and fields without a key here, such as bg and surface,
// are always builtin. Values are not checked for being colours.
Palette palette_from_color_map(const ColorMap& colors) {
    Palette palette = builtin_palette();
    const auto take = [&](std::string_view key, std::string& field) {
        if (const auto found = colors.find(key); found != colors.end()) field = found->second;
    };
    take("color1", palette.red);
    take("color2", palette.green);
    take("color3", palette.yellow);
    take("color4", palette.accent);
    take("color5", palette.pink);
    take("color6", palette.teal);
    return palette;
}

}  // namespace theme::detail

namespace theme {

// A valid document without "colors" gives the builtin palette, not nullopt.
std::optional<Palette> palette_from_wal_json(std::string_view text) {
    const auto colors = detail::parse_wal_colors(text);
    if (!colors) return std::nullopt;
    return detail::palette_from_color_map(*colors);
}

Palette wal_palette() {
    const auto file = wal_palette_file();
    if (!file) return builtin_palette();
    const auto text = textutil::read_utf8_file(*file);
    if (!text) return builtin_palette();
    return palette_from_wal_json(*text).value_or(builtin_palette());
}

}  // namespace theme
