#pragma once
// How long to hold back the next connection attempt after failed ones, so that a
// login screen asking again after every failure cannot spin on an absent greetd.

#include "runtime/doubling_delay.hpp"

#include <chrono>
#include <optional>

namespace glimgate::greetd {

class ConnectPacing {
public:
    using Clock = std::chrono::steady_clock;

    ConnectPacing(std::chrono::milliseconds first_delay, std::chrono::milliseconds longest_delay)
        : delay_(first_delay, longest_delay) {}

    // No earlier than this may the next attempt start; empty when nothing has failed since the last success.
    std::optional<Clock::time_point> earliest_attempt() const { return earliest_; }

    void failed(Clock::time_point now) { earliest_ = now + delay_.take(); }

    void succeeded() {
        earliest_.reset();
        delay_.reset();
    }

private:
    runtime::DoublingDelay delay_;
    std::optional<Clock::time_point> earliest_;
};

}  // namespace glimgate::greetd
