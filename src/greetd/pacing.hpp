#pragma once
// How long to hold back the next connection attempt after failed ones, so that a
// login screen asking again after every failure cannot spin on an absent greetd.

#include <chrono>
#include <optional>

namespace glimgate::greetd {

class ConnectPacing {
public:
    using Clock = std::chrono::steady_clock;

    ConnectPacing(std::chrono::milliseconds first_delay, std::chrono::milliseconds longest_delay)
        : first_delay_(first_delay), longest_delay_(longest_delay), next_delay_(first_delay) {}

    // No earlier than this may the next attempt start; empty when nothing has failed since the last success.
    std::optional<Clock::time_point> earliest_attempt() const { return earliest_; }

    void failed(Clock::time_point now) {
        earliest_ = now + next_delay_;
        next_delay_ = std::min(next_delay_ * 2, longest_delay_);
    }

    void succeeded() {
        earliest_.reset();
        next_delay_ = first_delay_;
    }

private:
    std::chrono::milliseconds first_delay_;
    std::chrono::milliseconds longest_delay_;
    std::chrono::milliseconds next_delay_;
    std::optional<Clock::time_point> earliest_;
};

}  // namespace glimgate::greetd
