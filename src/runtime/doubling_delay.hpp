#pragma once
// Holding back a retry: each failure in a row waits twice as long as the one before, up to
// a longest wait, so that something asking again after every failure cannot spin.

#include <algorithm>
#include <chrono>

namespace glimgate::runtime {

class DoublingDelay {
public:
    DoublingDelay(std::chrono::milliseconds first, std::chrono::milliseconds longest)
        : first_(first), longest_(longest), next_(first) {}

    // The wait for this retry; the next one is twice as long, up to the longest.
    std::chrono::milliseconds take() {
        const auto now = next_;
        next_ = std::min(next_ * 2, longest_);
        return now;
    }

    // After a success the next failure waits the first delay again.
    void reset() { next_ = first_; }

private:
    std::chrono::milliseconds first_;
    std::chrono::milliseconds longest_;
    std::chrono::milliseconds next_;
};

}  // namespace glimgate::runtime
