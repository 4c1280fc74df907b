#pragma once
// Runs the login conversation worker on the process runtime and collects what it
// tells on this thread's GLib main context.

#include "component/sender.hpp"
#include "greetd/worker.hpp"
#include "greetd/worker_event.hpp"
#include "runtime/queue.hpp"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimgate::testing {

// "Error: text", "Prompt Secret: text", "Success" or "SessionStarted".
std::string describe(const greetd::WorkerEvent& event);

struct Told {
    std::string text;
    std::chrono::steady_clock::time_point at;
};

// Short limits, so that tests not about them never wait on them.
greetd::WorkerOptions quick_options();

class WorkerRun {
public:
    explicit WorkerRun(greetd::WorkerOptions options = quick_options());
    WorkerRun(const WorkerRun&) = delete;
    WorkerRun& operator=(const WorkerRun&) = delete;
    // Closes the request queue and waits for the worker to end.
    ~WorkerRun();

    void send(greetd::Request request);
    void close_requests();
    bool wait_finished(std::chrono::milliseconds limit = std::chrono::seconds(5));

    // Serves the main context until `count` messages have arrived; their texts in order.
    std::vector<std::string> wait_for(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(5));
    // Serves the main context for a while, for tests that expect nothing more.
    std::vector<std::string> settle(std::chrono::milliseconds span = std::chrono::milliseconds(100));
    const std::vector<Told>& told() const { return told_; }

    // Called on this thread with each message as it arrives, before it is recorded.
    std::function<void(const greetd::WorkerEvent&)> on_message;

private:
    std::vector<std::string> texts() const;

    std::vector<Told> told_;
    component::Mailbox<greetd::WorkerEvent> mailbox_;
    std::optional<runtime::QueueSender<greetd::Request>> requests_;
    std::shared_ptr<std::atomic<bool>> finished_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace glimgate::testing
