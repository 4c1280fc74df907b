#pragma once
// Text rules shared by every reader of system and configuration files:
// whole-file UTF-8 reads, LF line splitting, Unicode White_Space trimming.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace textutil {

// Files larger than this are treated as unreadable rather than loaded whole.
inline constexpr std::size_t max_file_size = std::size_t{64} * 1024 * 1024;

// Reads the whole file; nullopt when it cannot be opened, is not a regular
// readable file, is larger than max_file_size, or is not valid UTF-8.
std::optional<std::string> read_utf8_file(const std::filesystem::path& path);

bool is_valid_utf8(std::string_view text);

// Decodes the code point starting at `pos` and advances `pos` past it.
// Expects valid UTF-8; an invalid byte decodes as itself and advances by one.
char32_t next_code_point(std::string_view text, std::size_t& pos);

// The Unicode White_Space property.
bool is_whitespace(char32_t c);

// Lines split at LF, with a CR right before the LF removed. A final line
// without LF counts; a final LF adds no empty line.
std::vector<std::string_view> split_lines(std::string_view text);

std::string_view trim(std::string_view text);

// Non-empty runs of non-white-space characters.
std::vector<std::string_view> split_whitespace(std::string_view text);

// Unsigned 32-bit decimal: optional "+", then one or more ASCII digits, at most 4294967295.
std::optional<std::uint32_t> parse_u32(std::string_view text);

}  // namespace textutil
