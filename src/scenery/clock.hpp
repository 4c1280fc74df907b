#pragma once
// Clock and date texts, and the ticker that asks for them to be refreshed.

#include <asio/awaitable.hpp>

#include <chrono>
#include <cstddef>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>

namespace glimgate {

// Longest clock or date text, in bytes, whatever the pattern holds.
inline constexpr std::size_t max_clock_text_bytes = 64 * 1024;

// `when` in local time, formatted with a strftime pattern, with English names
// whatever the process locale. A pattern the formatter cannot expand is shown as written,
// cut to the bound.
std::string format_local_time(std::string_view pattern, std::time_t when);
std::string format_now(std::string_view pattern);

// Calls `tick` every `period`, each wait starting after the previous call; ends when
// `tick` says nobody listens any more.
asio::awaitable<void> run_clock_ticker(std::function<bool()> tick,
                                       std::chrono::milliseconds period = std::chrono::seconds(1));

}  // namespace glimgate
