/*
 * Fits a list of texts into a limited number of wrapped lines. Each text is split into non-blank
 * lines, and each line is charged the rows it would wrap to, counted in code points. Texts are
 * taken newest first until the room runs out, then joined oldest first. Whatever is cut stays
 * within the rows already charged, ellipsis included.
 */
#include "login/status_texts.hpp"

#include <textutil/display.hpp>
#include <textutil/text.hpp>

#include <algorithm>
#include <string_view>

namespace glimgate::login {

namespace {

constexpr std::size_t max_text_characters = 300;
constexpr std::string_view ellipsis = "\u2026";

std::size_t code_points(std::string_view text) {
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so the three-byte
    // ellipsis counts as one.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The text's non-blank lines, as it can be shown.
std::vector<std::string> shown_lines(const std::string& text) {
    const std::string safe = textutil::displayable(text, max_text_characters, true);
    std::vector<std::string> lines;
    std::string_view rest = safe;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        auto line = textutil::trim(rest.substr(0, end));
        if (!line.empty()) lines.emplace_back(line);
        // Must come before the next step: npos + 1 wraps to 0, which would remove nothing and loop
        // for good.
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return lines;
}

std::size_t wrapped_lines(std::string_view line, std::size_t per_line) {
    // Rounds up: at 30 per line, 30 code points take one line and 31 take two.
    return std::max<std::size_t>(1, (code_points(line) + per_line - 1) / per_line);
}

// The first code points of `line` that fill `lines` wrapped lines, ending in an ellipsis.
std::string cut(std::string_view line, std::size_t lines, std::size_t per_line) {
    // One place is kept for the ellipsis: 2 lines of 30 keep 59 code points. `lines` must be at
    // least 1, or this wraps below zero.
    const std::size_t keep = lines * per_line - 1;
    std::size_t seen = 0;
    std::size_t end = 0;
    for (; end < line.size(); ++end) {
        // Stops only on a byte that begins a code point, so no character is split.
        if ((static_cast<unsigned char>(line[end]) & 0xC0) != 0x80 && seen++ == keep) break;
    }
    return std::string(line.substr(0, end)) + std::string(ellipsis);
}

}  // namespace

// Marks a line after which something was left out, within the wrapped lines it already takes.
void mark_cut(std::string& line, std::size_t per_line) {
    const std::size_t length = code_points(line);
    // A partly filled last row has a place free for the ellipsis: 45 code points become 46, still
    // two rows of 30. A full one, such as 60, gives up its last character instead. The line must
    // not be empty.
    if (length % per_line != 0) {
        line += ellipsis;
        return;
    }
    line = cut(line, length / per_line, per_line);
}

StatusView fit_status_texts(const std::vector<StatusText>& texts, StatusRoom room) {
    StatusView view;
    // Zero would divide by zero in wrapped_lines, and one would let a single-row cut keep nothing
    // but the ellipsis.
    const std::size_t per_line = std::max<std::size_t>(room.characters_per_line, 2);
    std::size_t left = room.lines;
    std::vector<std::vector<std::string>> blocks;  // newest first
    bool full = false;
    for (auto text = texts.rbegin(); text != texts.rend() && !full; ++text) {
        const auto lines = shown_lines(text->text);
        if (lines.empty()) continue;
        std::vector<std::string> block;
        for (const auto& line : lines) {
            // The room ran out exactly at the end of the previous line, so the mark goes on that
            // line if it belongs to this text.
            if (left == 0) {
                if (!block.empty()) mark_cut(block.back(), per_line);
                full = true;
                break;
            }
            const std::size_t needs = wrapped_lines(line, per_line);
            // With 5 rows left at 30 each, a line of 170 needs 6 and is cut to 149 code points and
            // the ellipsis.
            if (needs > left) {
                block.push_back(cut(line, left, per_line));
                left = 0;
                full = true;
                break;
            }
            block.push_back(line);
            left -= needs;
        }
        // Empty only when no room was left for this text's first line. It is then dropped whole,
        // and its tone does not count towards the error flag.
        if (block.empty()) break;
        if (text->tone == StatusText::Tone::Error) view.error = true;
        blocks.push_back(std::move(block));
    }
    // The blocks were gathered newest first; walking them backwards restores the order given.
    for (auto block = blocks.rbegin(); block != blocks.rend(); ++block) {
        for (const auto& line : *block) {
            if (!view.text.empty()) view.text += '\n';
            view.text += line;
        }
    }
    return view;
}

}  // namespace glimgate::login
