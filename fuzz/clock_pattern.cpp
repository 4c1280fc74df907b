/*
 * Formats arbitrary patterns at one fixed instant, so a failing input can be replayed, and
 * compares the result with the pattern where no conversion is present.
 */
#include "property.hpp"
#include "scenery/clock.hpp"
#include <textutil/text.hpp>

using glimgate_fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;  // patterns are short; long ones only slow the search
    const auto pattern = glimgate_fuzz::as_text(data, size);
    const std::string shown = glimgate::format_local_time(pattern, 1700000000);
    const bool plain = pattern.find('%') == std::string_view::npos;
    // Other patterns are still formatted above, but their text is not checked.
    if (textutil::is_valid_utf8(pattern) && plain) {
        std::string written(pattern);
        std::erase(written, '\0');
        require(shown == written, "a pattern without conversions is shown as written, a NUL as nothing");
    }
    return 0;
}
