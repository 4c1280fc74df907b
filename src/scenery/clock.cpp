#include "scenery/clock.hpp"

#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include <algorithm>
#include <clocale>
#include <vector>

namespace glimgate {

namespace {

locale_t c_locale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
    return locale;
}

}  // namespace

namespace {

// strftime would end the pattern at a NUL and drop the rest unseen; a NUL shows as
// nothing and the text on both sides of it is formatted.
std::string format_pieces(std::string_view pattern, const std::tm& local) {
    if (pattern.find('\0') != std::string_view::npos) {
        std::string shown;
        for (std::size_t start = 0; start <= pattern.size() && shown.size() <= max_clock_text_bytes;) {
            const auto end = std::min(pattern.find('\0', start), pattern.size());
            shown += format_pieces(pattern.substr(start, end - start), local);
            start = end + 1;
        }
        return shown;
    }
    std::string format(pattern);  // not const: returned as it is when nothing fits
    // strftime reports 0 both for "did not fit" and for an empty result; grow a
    // few times, then give up and show the pattern itself.
    for (std::size_t size = 64 + format.size() * 4; size <= max_clock_text_bytes; size *= 4) {
        std::vector<char> buffer(size);
        const std::size_t written = strftime_l(buffer.data(), buffer.size(), format.c_str(), &local, c_locale());
        if (written > 0) return std::string(buffer.data(), written);
    }
    return format;
}

// Cut on a character boundary, so the label still gets valid UTF-8.
void keep_within_bound(std::string& text) {
    if (text.size() <= max_clock_text_bytes) return;
    std::size_t cut = max_clock_text_bytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0U) == 0x80U) --cut;
    text.resize(cut);
}

}  // namespace

std::string format_local_time(std::string_view pattern, std::time_t when) {
    if (pattern.empty()) return {};
    std::tm local{};
    std::string shown = localtime_r(&when, &local) ? format_pieces(pattern, local) : std::string(pattern);
    keep_within_bound(shown);
    return shown;
}

std::string format_now(std::string_view pattern) { return format_local_time(pattern, std::time(nullptr)); }

asio::awaitable<void> run_clock_ticker(std::function<bool()> tick, std::chrono::milliseconds period) {
    asio::steady_timer timer(co_await asio::this_coro::executor);
    for (;;) {
        timer.expires_after(period);
        co_await timer.async_wait(asio::use_awaitable);
        if (!tick()) co_return;
    }
}

}  // namespace glimgate
