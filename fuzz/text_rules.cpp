/*
 * Runs the text helpers over the same arbitrary bytes and checks rules that hold for any input,
 * valid UTF-8 or not, such as progress, size limits and the absence of empty words.
 */
#include "property.hpp"
#include <textutil/text.hpp>

using glimgate_fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto text = glimgate_fuzz::as_text(data, size);
    const bool valid = textutil::is_valid_utf8(text);
    std::size_t pos = 0;
    std::size_t code_points = 0;
    while (pos < text.size()) {
        const std::size_t before = pos;
        textutil::next_code_point(text, pos);
        // Strict progress is what ends this loop, and it limits the count below to one code point
        // per byte.
        require(pos > before && pos <= text.size(), "decoding always advances within the text");
        ++code_points;
    }
    require(code_points <= text.size(), "no more code points than bytes");
    const auto trimmed = textutil::trim(text);
    require(trimmed.size() <= text.size(), "trimming never grows the text");
    if (!trimmed.empty()) {
        std::size_t first = 0;
        // Invalid text is still decoded here, but its result is excused.
        require(!textutil::is_whitespace(textutil::next_code_point(trimmed, first)) || !valid,
                "a trimmed text does not start with white space");
    }
    for (const auto word : textutil::split_whitespace(text)) require(!word.empty(), "split words are never empty");
    std::size_t line_bytes = 0;
    for (const auto line : textutil::split_lines(text)) {
        require(line.find('\n') == std::string_view::npos, "lines hold no line feed");
        line_bytes += line.size();
    }
    // The sum may be smaller than the text because line feeds are not counted.
    require(line_bytes <= text.size(), "lines come from the text");
    // A refused number is no failure; an accepted one must have come from some text.
    if (const auto number = textutil::parse_u32(text)) {
        require(!text.empty(), "an empty text is no number");
    }
    return 0;
}
