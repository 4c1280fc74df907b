/*
 * Takes six delays in a row from each pair of first and longest values, then checks that a reset
 * brings back the first.
 */
#include "runtime/doubling_delay.hpp"

#include <gtest/gtest.h>

#include <vector>

using glimgate::runtime::DoublingDelay;
using namespace std::chrono_literals;

TEST(DoublingDelay, DoublesUpToTheLongestAndStartsOverAfterReset) {
    // In the second row 300 doubles to 600, and the next step, 1200, is held at the longest, 1000,
    // from then on.
    struct Case {
        std::chrono::milliseconds first, longest;
        std::vector<std::chrono::milliseconds> taken;
    } cases[] = {
        {1000ms, 10000ms, {1000ms, 2000ms, 4000ms, 8000ms, 10000ms, 10000ms}},
        {300ms, 1000ms, {300ms, 600ms, 1000ms, 1000ms, 1000ms, 1000ms}},
        {5ms, 5ms, {5ms, 5ms, 5ms, 5ms, 5ms, 5ms}},
    };
    for (const auto& c : cases) {
        DoublingDelay delay(c.first, c.longest);
        std::vector<std::chrono::milliseconds> taken;
        for (std::size_t i = 0; i < c.taken.size(); ++i) taken.push_back(delay.take());
        EXPECT_EQ(taken, c.taken) << c.first.count();
        delay.reset();
        EXPECT_EQ(delay.take(), c.first);
    }
}
