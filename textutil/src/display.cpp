/*
 * Turns untrusted bytes into bounded, valid UTF-8 in a single pass. Each step takes one code point
 * or one malformed byte, normalises line breaks, drops direction controls, replaces other controls
 * and encodes the result again. Validation and decoding come from the text helpers; the limit
 * counts characters written, not bytes read.
 */
#include "textutil/display.hpp"

#include "textutil/text.hpp"

namespace textutil {

namespace {

constexpr char32_t replacement = 0xFFFD;

bool is_bidi_control(char32_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// Also true for tab and LF, so callers must deal with those two first.
bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Length of the valid UTF-8 sequence at `pos`, or 0 when the bytes there are not one.
std::size_t valid_sequence_length(std::string_view text, std::size_t pos) {
    for (std::size_t length = 1; length <= 4 && pos + length <= text.size(); ++length) {
        if (is_valid_utf8(text.substr(pos, length))) return length;
    }
    return 0;
}

}  // namespace

std::string displayable(std::string_view text, std::size_t max_characters, bool keep_line_breaks) {
    std::string out;
    std::size_t shown = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        char32_t c = replacement;
        if (valid_sequence_length(text, pos) != 0) {
            std::size_t next = pos;
            c = next_code_point(text, next);
            pos = next;
        } else {
            // Skipping a single byte lets decoding resume at a valid character right after the
            // damage.
            ++pos;
        }
        if (c == '\r') {
            // The LF that follows stands for the pair, so CR LF yields one break.
            if (pos < text.size() && text[pos] == '\n') continue;
            c = '\n';
        }
        if (is_bidi_control(c)) continue;
        if (c == 0x2028 || c == 0x2029) c = '\n';
        if (c == '\n') c = keep_line_breaks ? c : U' ';
        else if (c == '\t') c = U' ';
        else if (is_control(c)) c = replacement;
        // Tested only once another visible character is ready, so text of exactly the limit gets
        // no ellipsis, and trailing direction controls cause none.
        if (shown == max_characters) {
            append_utf8(out, U'\u2026');
            break;
        }
        append_utf8(out, c);
        ++shown;
    }
    return out;
}

}  // namespace textutil
