#pragma once
// The login conversation worker: the one task that talks to greetd. It carries out
// the login screen's requests one at a time, in order, and answers each with a
// WorkerEvent.

#include "greetd/protocol.hpp"
#include "greetd/worker_event.hpp"
#include "runtime/queue.hpp"

#include <asio/awaitable.hpp>

#include <chrono>
#include <string>

namespace glimgate::greetd {

struct WorkerOptions {
    // Bounds every exchange, cancel exchanges included, from after connecting until decoded.
    std::chrono::milliseconds reply_limit = std::chrono::seconds(30);
    // After a failed connect the next attempt waits this long, doubling up to longest_backoff.
    std::chrono::milliseconds first_backoff = std::chrono::seconds(1);
    std::chrono::milliseconds longest_backoff = std::chrono::seconds(10);
};

// "30s" for whole seconds; "250ms" otherwise.
std::string reply_limit_text(std::chrono::milliseconds limit);

// Runs until every sender of `requests` is gone and the queue is drained.
asio::awaitable<void> run_worker(runtime::QueueReceiver<Request> requests, WorkerEventSink tell,
                                 WorkerOptions options = {});

}  // namespace glimgate::greetd
