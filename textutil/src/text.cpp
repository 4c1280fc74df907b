/*
 * Reads files and splits, trims and parses their text. File contents are validated as UTF-8 once,
 * on reading, which lets the decoder used by trimming and word splitting skip most checks. Those
 * functions and the line splitter return views into the caller's text, so that text must outlive
 * the results. Malformed files and numbers are reported as nullopt, without a reason.
 */
#include "textutil/text.hpp"

#include "textutil/owned_fd.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

namespace textutil {

std::optional<std::string> read_utf8_file(const std::filesystem::path& path) {
    // Non-blocking so that a FIFO where a file should be cannot hang the reader.
    const OwnedFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!file) return std::nullopt;
    struct stat info {};
    // Opening also succeeds for directories and FIFOs, so the type is checked on the open
    // descriptor, which cannot be swapped for another file in between.
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    if (static_cast<std::uint64_t>(info.st_size) > max_file_size) return std::nullopt;

    std::string text;
    text.reserve(static_cast<std::size_t>(info.st_size) + 1);
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(file.get(), buffer, sizeof buffer);
        if (n < 0) {
            // A signal interrupted the read before any data arrived; trying again loses nothing.
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        // The file may grow after its size was taken, so the limit is enforced on the bytes
        // actually read too.
        if (text.size() > max_file_size) return std::nullopt;
    }
    if (!is_valid_utf8(text)) return std::nullopt;
    return text;
}

bool is_valid_utf8(std::string_view text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len;
        // The smallest code point that needs this length. A lower result is an overlong form: C0
        // AF decodes to 0x2F, below 0x80, and is refused.
        char32_t min;
        char32_t cp;
        if ((c & 0xE0) == 0xC0) {
            len = 2, min = 0x80, cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3, min = 0x800, cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4, min = 0x10000, cp = c & 0x07;
        } else {
            return false;
        }
        // Keeps the loop below from reading past the end when the last sequence is cut short.
        if (i + len > n) return false;
        for (std::size_t k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

// Needs `pos` to be inside the text, since the first byte is read unchecked.
char32_t next_code_point(std::string_view text, std::size_t& pos) {
    const auto c = static_cast<unsigned char>(text[pos]);
    std::size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
    // Stray continuation bytes and truncated sequences come back as a single byte, so `pos` always
    // advances and callers' loops end.
    if (len == 1 || pos + len > text.size()) {
        ++pos;
        return c;
    }
    char32_t cp = len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    // Continuation bytes are masked but not verified; malformed input can therefore give a wrong
    // code point, though never a read out of bounds.
    for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[pos + k]) & 0x3F);
    pos += len;
    return cp;
}

bool is_whitespace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680
           || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    // When the text ends in LF, `start` equals the size here and the loop stops without adding an
    // empty line.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

std::string_view trim(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t next = begin;
        if (!is_whitespace(next_code_point(text, next))) break;
        begin = next;
    }
    // Decoding only runs forward, so the end is found by remembering where the last non-space
    // character finished. For "a b " it moves to 1, then 3, and stays there. All-space text leaves
    // it equal to `begin`, giving an empty view.
    std::size_t end = begin;
    std::size_t pos = begin;
    while (pos < text.size()) {
        if (!is_whitespace(next_code_point(text, pos))) end = pos;
    }
    return text.substr(begin, end - begin);
}

std::vector<std::string_view> split_whitespace(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t pos = 0;
    std::size_t word_start = std::string_view::npos;
    while (pos < text.size()) {
        // Decoding moves `pos` past the character, so its start is kept: a word ends before the
        // space, not after it.
        std::size_t here = pos;
        bool space = is_whitespace(next_code_point(text, pos));
        if (space && word_start != std::string_view::npos) {
            words.push_back(text.substr(word_start, here - word_start));
            word_start = std::string_view::npos;
        } else if (!space && word_start == std::string_view::npos) {
            word_start = here;
        }
    }
    // A word running up to the end of the text has no space to close it.
    if (word_start != std::string_view::npos) words.push_back(text.substr(word_start));
    return words;
}

std::optional<std::uint32_t> parse_u32(std::string_view text) {
    // Only one sign is removed; a second "+" then fails the digit check.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Checking after each digit keeps `value` within 32 bits before the next multiplication,
        // so the 64-bit arithmetic cannot wrap however long the input is.
        if (value > 0xFFFFFFFFull) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace textutil
