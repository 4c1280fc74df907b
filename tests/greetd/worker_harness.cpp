/*
 * Starts a worker on the runtime and ties it to the test thread with a request queue one way and a
 * mailbox the other. The mailbox handler turns each event into a short text with its arrival time,
 * and it runs while one of the waiting methods serves the main context. A shared flag, set once
 * the worker's coroutine is through, is what the destructor waits for.
 */
#include "worker_harness.hpp"

#include "runtime/runtime.hpp"

#include <run_until.hpp>

namespace glimgate::testing {

namespace {

const char* kind_name(greetd::AuthMessageType kind) {
    switch (kind) {
        case greetd::AuthMessageType::Visible: return "Visible";
        case greetd::AuthMessageType::Secret: return "Secret";
        case greetd::AuthMessageType::Info: return "Info";
        case greetd::AuthMessageType::Error: return "Error";
    }
    return "?";
}

// The flag is held by shared_ptr because the destructor's wait has a limit: a worker that outlasts
// it can still set the flag after the WorkerRun is gone.
asio::awaitable<void> run_and_flag(runtime::QueueReceiver<greetd::Request> requests,
                                   component::Sender<greetd::WorkerEvent> events, greetd::WorkerOptions options,
                                   std::shared_ptr<std::atomic<bool>> finished) {
    auto tell = [events = std::move(events)](greetd::WorkerEvent event) { events.send(std::move(event)); };
    co_await greetd::run_worker(std::move(requests), std::move(tell), options);
    *finished = true;
}

}  // namespace

std::string describe(const greetd::WorkerEvent& event) {
    if (auto* failed = std::get_if<greetd::event::Failed>(&event)) return "Error: " + failed->text;
    if (std::holds_alternative<greetd::event::SessionStarted>(event)) return "SessionStarted";
    // With the other two kinds ruled out, this must be a Replied; std::get would throw on anything
    // else.
    const auto& reply = std::get<greetd::event::Replied>(event).reply;
    if (auto* prompt = std::get_if<greetd::reply::AuthMessage>(&reply)) {
        return std::string("Prompt ") + kind_name(prompt->auth_message_type) + ": " + prompt->auth_message;
    }
    return "Success";
}

greetd::WorkerOptions quick_options() {
    using std::chrono::milliseconds;
    // With first and longest equal the delay cannot grow, however many attempts fail in a row.
    return {.reply_limit = milliseconds(2000), .first_backoff = milliseconds(1), .longest_backoff = milliseconds(1)};
}

WorkerRun::WorkerRun(greetd::WorkerOptions options) {
    // Started before the worker is spawned, so the handler is in place for the event of the very
    // first connect.
    mailbox_.start([this](greetd::WorkerEvent event) {
        if (on_message) on_message(event);
        told_.push_back({describe(event), std::chrono::steady_clock::now()});
    });
    auto [sender, receiver] = runtime::make_queue<greetd::Request>();
    requests_.emplace(std::move(sender));
    runtime::spawn(run_and_flag(std::move(receiver), mailbox_.sender(), options, finished_));
}

WorkerRun::~WorkerRun() {
    close_requests();
    wait_finished();
}

void WorkerRun::send(greetd::Request request) {
    if (requests_) requests_->send(std::move(request));
}

// Destroying the sender is what closes the queue; from then on send() silently drops its request.
void WorkerRun::close_requests() { requests_.reset(); }

bool WorkerRun::wait_finished(std::chrono::milliseconds limit) {
    return run_until([&] { return finished_->load(); }, limit);
}

std::vector<std::string> WorkerRun::wait_for(std::size_t count, std::chrono::milliseconds limit) {
    // The result of the wait is not passed on: after a timeout the caller gets the texts collected
    // so far, so tests compare the size or the whole list.
    run_until([&] { return told_.size() >= count; }, limit);
    return texts();
}

std::vector<std::string> WorkerRun::settle(std::chrono::milliseconds span) {
    run_for(span);
    return texts();
}

std::vector<std::string> WorkerRun::texts() const {
    std::vector<std::string> texts;
    for (const auto& item : told_) texts.push_back(item.text);
    return texts;
}

}  // namespace glimgate::testing
