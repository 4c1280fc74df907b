/*
 * Checks how connection attempts to greetd are spaced out, first on ConnectPacing alone with a
 * fixed point in time, then through a running worker timed with the steady clock. The worker tests
 * pick their delays with backoff(), leave the socket unset or point it at a fake greetd, and
 * compare the arrival times that the harness keeps in told(). A worker connects as soon as it
 * starts, so without a socket it reports one failure before any request is sent; most tests wait
 * for that event first, because it starts the delay they measure.
 */
#include "greetd/pacing.hpp"

#include "fake_greetd.hpp"
#include "worker_harness.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace glimgate;
using namespace glimgate::greetd;
using namespace glimgate::testing;
using namespace std::chrono_literals;

namespace {

TEST(ConnectPacing, DelayDoublesUpToTheCapAndResetsAfterSuccess) {
    ConnectPacing pacing(1000ms, 10000ms);
    // All failures are reported at this one instant, so earliest_attempt() minus start is exactly
    // the delay and the test never sleeps.
    const ConnectPacing::Clock::time_point start{};
    EXPECT_FALSE(pacing.earliest_attempt().has_value());
    std::vector<std::chrono::milliseconds> delays;
    for (int attempt = 0; attempt < 6; ++attempt) {
        pacing.failed(start);
        delays.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(*pacing.earliest_attempt() - start));
    }
    // The fifth delay would double to 16000 ms and is held at the 10000 ms cap, where the sixth
    // stays too.
    EXPECT_EQ(delays, (std::vector<std::chrono::milliseconds>{1000ms, 2000ms, 4000ms, 8000ms, 10000ms, 10000ms}));
    pacing.succeeded();
    EXPECT_FALSE(pacing.earliest_attempt().has_value());
    pacing.failed(start);
    EXPECT_EQ(*pacing.earliest_attempt() - start, 1000ms);
}

WorkerOptions backoff(std::chrono::milliseconds first, std::chrono::milliseconds longest) {
    auto options = quick_options();
    options.first_backoff = first;
    options.longest_backoff = longest;
    return options;
}

// The login screen's user-list behaviour: every failure is followed by a cancel and a new attempt.
void ask_again_after_every_error(WorkerRun& worker) {
    worker.on_message = [&worker](const WorkerEvent& event) {
        if (!std::holds_alternative<event::Failed>(event)) return;
        // A cancel without a connection brings no event, so only the create that follows leads to
        // the next failure and keeps the cycle going.
        worker.send(request::CancelSession{});
        worker.send(request::CreateSession{"alice"});
    };
}

TEST(Backoff, AttemptsAgainstAnAbsentGreetdAreSpacedOut) {
    ScopedGreetdSock sock(nullptr);
    // Each failure says how long the next attempt is held back, so the login screen can wait that long itself.
    // Declared first: the worker delivers its last events while it is being destroyed.
    std::vector<std::chrono::milliseconds> announced;
    WorkerRun worker(backoff(100ms, 400ms));
    ask_again_after_every_error(worker);
    // The init capture copies the handler set just above before the assignment replaces it, so
    // recording is added to asking again instead of taking its place.
    worker.on_message = [&worker, &announced, ask = worker.on_message](const WorkerEvent& event) {
        if (const auto* failed = std::get_if<event::Failed>(&event)) announced.push_back(failed->next_connect_in);
        ask(event);
    };
    worker.settle(1500ms);
    const auto& told = worker.told();
    // Expected attempts at 0, 100, 300, 700, 1100 and 1500 ms.
    EXPECT_GE(told.size(), 4u);
    // Six allows for the attempt due right at 1500 ms, which may or may not land inside the span.
    EXPECT_LE(told.size(), 6u);
    const std::vector<std::chrono::milliseconds> least_gaps{100ms, 200ms, 400ms, 400ms, 400ms};
    for (std::size_t index = 1; index < told.size(); ++index) {
        // Delivery adds a little jitter on both ends.
        EXPECT_GE(told[index].at - told[index - 1].at, least_gaps[index - 1] - 15ms) << "attempt " << index;
    }
    // Has to be fatal, since begin() + 4 below needs four elements.
    ASSERT_GE(announced.size(), 4u);
    EXPECT_EQ(std::vector(announced.begin(), announced.begin() + 4),
              (std::vector<std::chrono::milliseconds>{100ms, 200ms, 400ms, 400ms}));
}

TEST(Backoff, RequestsArrivingDuringTheWaitAreCarriedOutInOrder) {
    ScopedGreetdSock sock(nullptr);
    FakeGreetd greetd([](std::size_t, const std::string&) { return respond(success_json); });
    WorkerRun worker(backoff(300ms, 300ms));
    ASSERT_EQ(worker.wait_for(1).size(), 1u);
    // Set while the 300 ms wait is running, so the attempt at its end finds the fake greetd.
    sock.set(&greetd.path());
    worker.send(request::CreateSession{"first"});
    worker.send(request::CancelSession{});
    worker.send(request::CreateSession{"second"});
    // One failure and two successes; the cancel reaches greetd but brings no event.
    EXPECT_EQ(worker.wait_for(3).size(), 3u);
    EXPECT_GE(worker.told()[1].at - worker.told()[0].at, 280ms);
    EXPECT_EQ(greetd.payloads(), (std::vector<std::string>{R"({"type":"create_session","username":"first"})",
                                                           R"({"type":"cancel_session"})",
                                                           R"({"type":"create_session","username":"second"})"}));
}

TEST(Backoff, CancelRequestsNeverWait) {
    ScopedGreetdSock sock(nullptr);
    // Ten seconds against the one-second limit below: a cancel that waited for the next attempt
    // would make wait_finished() fail.
    WorkerRun worker(backoff(10s, 10s));
    ASSERT_EQ(worker.wait_for(1).size(), 1u);
    worker.send(request::CancelSession{});
    worker.close_requests();
    EXPECT_TRUE(worker.wait_finished(1s));
}

TEST(Backoff, ASuccessfulConnectStartsTheDelaysOver) {
    ScopedGreetdSock sock(nullptr);
    FakeGreetd greetd([](std::size_t, const std::string&) { return hang_up(); });
    WorkerRun worker(backoff(200ms, 5s));
    ASSERT_EQ(worker.wait_for(1).size(), 1u);  // next delay 200 ms
    worker.send(request::CreateSession{"alice"});
    ASSERT_EQ(worker.wait_for(2).size(), 2u);  // next delay 400 ms
    sock.set(&greetd.path());
    worker.send(request::CreateSession{"alice"});
    ASSERT_EQ(worker.wait_for(3).back(), "Error: greetd IPC error: EOF");  // connected, so delays start over

    sock.set(nullptr);
    auto sent = std::chrono::steady_clock::now();
    worker.send(request::CreateSession{"alice"});
    ASSERT_EQ(worker.wait_for(4).size(), 4u);
    // 150 ms lies below the first delay of 200 ms, so an attempt that was held back at all would
    // miss it.
    EXPECT_LT(worker.told()[3].at - sent, 150ms) << "no wait right after a success";
    sent = std::chrono::steady_clock::now();
    worker.send(request::CreateSession{"alice"});
    ASSERT_EQ(worker.wait_for(5).size(), 5u);
    EXPECT_GE(worker.told()[4].at - worker.told()[3].at, 185ms);
    // A doubled delay would be 400 ms, so 380 ms tells it apart from the first one.
    EXPECT_LT(worker.told()[4].at - sent, 380ms) << "the first delay again, not a doubled one";
}

}  // namespace
