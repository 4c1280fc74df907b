/*
 * Checks a queue whose receiver is a coroutine on an asio context and whose senders may live on
 * another thread. Items arrive in the order sent, the close shows only after the last sender is
 * gone and the queue is drained, and sending reports failure once the receiver is gone.
 */
#include "runtime/queue.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

using glimgate::runtime::make_queue;
using glimgate::runtime::QueueReceiver;

namespace {

// Holds references, so the caller's objects must outlive the coroutine. The loop tests whether an
// item came and not its value, so a 0 does not end it.
asio::awaitable<void> drain(QueueReceiver<int>& receiver, std::vector<int>& out, bool& closed) {
    while (auto item = co_await receiver.receive()) out.push_back(*item);
    closed = true;
}

}  // namespace

TEST(Queue, ReceiverSeesEverythingInOrderThenTheCloseAfterDraining) {
    asio::io_context context;
    auto [sender, receiver] = make_queue<int>();
    std::vector<int> received;
    bool closed = false;
    asio::co_spawn(context, drain(receiver, received, closed), asio::detached);

    std::thread producer([s = std::move(sender)]() mutable {
        for (int i = 0; i < 10000; ++i) s.send(i);
        // `s` goes away here: the last sender closes the queue for the receiver.
    });
    context.run();  // returns only once the receiver has seen the close
    producer.join();

    ASSERT_TRUE(closed);
    ASSERT_EQ(received.size(), 10000u);
    for (int i = 0; i < 10000; ++i) ASSERT_EQ(received[static_cast<size_t>(i)], i);
}

TEST(Queue, CloseWaitsForEveryCloneOfTheSender) {
    asio::io_context context;
    auto [sender, receiver] = make_queue<int>();
    auto clone = sender;
    std::vector<int> received;
    bool closed = false;
    asio::co_spawn(context, drain(receiver, received, closed), asio::detached);
    sender.send(1);
    { auto gone = std::move(sender); }
    // Time enough to receive the 1; the clone still holds the queue open, so the coroutine goes on
    // waiting.
    context.run_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(closed);
    clone.send(2);
    { auto gone = std::move(clone); }
    context.run_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(closed);
    EXPECT_EQ(received, (std::vector<int>{1, 2}));
}

TEST(Queue, SendFailsOnceTheReceiverIsGone) {
    auto [sender, receiver] = make_queue<int>();
    EXPECT_TRUE(sender.send(1));
    { auto gone = std::move(receiver); }
    EXPECT_FALSE(sender.send(2));
}
