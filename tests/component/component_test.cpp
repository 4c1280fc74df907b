/*
 * Checks the message queue between a Sender and the model that a Component owns. Senders may be
 * used from other threads, while the model's update runs from the GLib main loop, which run_until
 * or g_main_context_iteration turns on the test thread. The tests cover order and nesting,
 * messages sent before the model exists, and messages that outlive the component.
 */
#include "component/component.hpp"

#include <gtest/gtest.h>
#include <run_until.hpp>

#include <chrono>
#include <thread>
#include <vector>

using glimgate::component::Component;
using glimgate::component::Sender;
using glimgate::testing::run_until;

namespace {

struct Recorder {
    using Msg = std::pair<int, int>;  // (thread, sequence)
    std::vector<Msg> seen;
    // Plain ints and an unlocked vector suffice only while update runs on the thread that reads
    // them. A nested call would raise max_nesting to 2.
    int in_update = 0;
    int max_nesting = 0;
    Sender<Msg> self;
    bool resend_first = false;

    void update(Msg msg) {
        ++in_update;
        max_nesting = std::max(max_nesting, in_update);
        // A message sent from inside the handler must wait for the next turn.
        if (resend_first && msg.second == 0 && msg.first == 0) self.send({9, 9});
        seen.push_back(msg);
        --in_update;
    }
};

}  // namespace

TEST(Component, HandlesMessagesFromManyThreadsOneAtATimeInSendOrder) {
    Component<Recorder> component([](Sender<Recorder::Msg> self) {
        auto model = std::make_unique<Recorder>();
        model->self = self;
        model->resend_first = true;
        return model;
    });
    constexpr int threads = 4, per_thread = 2000;
    std::vector<std::thread> senders;
    for (int t = 0; t < threads; ++t) {
        // The thread number and a copy of the sender are captured by value, because the loop
        // variable changes while the threads run.
        senders.emplace_back([sender = component.sender(), t] {
            for (int i = 0; i < per_thread; ++i) ASSERT_TRUE(sender.send({t, i}));
        });
    }
    for (auto& thread : senders) thread.join();
    // 4 * 2000 messages plus the one the handler sends itself, 8001 in all.
    run_until([&] { return component.model().seen.size() == threads * per_thread + 1; });

    const auto& seen = component.model().seen;
    ASSERT_EQ(seen.size(), static_cast<size_t>(threads * per_thread + 1));
    std::vector<int> next(threads + 10, 0);
    for (const auto& [thread, sequence] : seen) {
        // The handler's own message {9, 9} belongs to no sender thread and may land anywhere
        // between the others.
        if (thread == 9) continue;
        // Order is promised per sender, not between senders, so each thread has its own expected
        // next number.
        EXPECT_EQ(sequence, next[thread]) << "thread " << thread;
        next[thread] = sequence + 1;
    }
    EXPECT_EQ(component.model().max_nesting, 1);
}

TEST(Component, MessagesSentDuringInitialisationArriveAfterIt) {
    bool initialised = false;
    struct Model {
        using Msg = int;
        // A local struct cannot use the locals of its enclosing function, hence the pointer.
        bool* initialised;
        bool was_initialised_first = false;
        void update(int) { was_initialised_first = *initialised; }
    };
    Component<Model> component([&](Sender<int> self) {
        self.send(1);
        // Turns the loop until nothing is ready, while the model does not exist yet. The queued
        // message has to survive this and arrive once `initialised` is true.
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        auto model = std::make_unique<Model>();
        model->initialised = &initialised;
        initialised = true;
        return model;
    });
    run_until([&] { return component.model().was_initialised_first; });
    EXPECT_TRUE(component.model().was_initialised_first);
}

TEST(Component, SendAfterTeardownReportsFailureAndNeverDelivers) {
    int delivered = 0;
    struct Model {
        using Msg = int;
        int* delivered;
        void update(int) { ++*delivered; }
    };
    // Declared outside the block so that it outlives the component and can try to send afterwards.
    Sender<int> sender;
    {
        Component<Model> component([&](Sender<int>) { return std::make_unique<Model>(Model{&delivered}); });
        sender = component.sender();
        EXPECT_TRUE(sender.send(1));  // queued but never handled: the component goes first
    }
    EXPECT_FALSE(sender.send(2));
    // Drains the loop, so that a delivery left behind by the destroyed component would show up in
    // the count.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    EXPECT_EQ(delivered, 0);
    EXPECT_FALSE(Sender<int>().send(3));
}
