#pragma once
// Clock and date texts, and the ticker that asks for them to be refreshed.

#include "app/messages.hpp"
#include "component/sender.hpp"

#include <asio/awaitable.hpp>

#include <chrono>
#include <ctime>
#include <string>
#include <string_view>

namespace glimgate {

// `when` in local time, formatted with a strftime pattern, with English names
// whatever the process locale. A pattern the formatter cannot expand is shown as written.
std::string format_local_time(std::string_view pattern, std::time_t when);
std::string format_now(std::string_view pattern);

// Sends ClockTick every `period`, each wait starting after the previous send;
// ends when the component is gone.
asio::awaitable<void> run_clock_ticker(component::Sender<AppMsg> app,
                                       std::chrono::milliseconds period = std::chrono::seconds(1));

}  // namespace glimgate
