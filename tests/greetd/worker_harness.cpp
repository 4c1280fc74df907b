#include "worker_harness.hpp"

#include "runtime/runtime.hpp"

#include <glib.h>

#include <thread>

namespace glimgate::testing {

namespace {

const char* kind_name(AuthPrompt::Kind kind) {
    switch (kind) {
        case AuthPrompt::Kind::Visible: return "Visible";
        case AuthPrompt::Kind::Secret: return "Secret";
        case AuthPrompt::Kind::Info: return "Info";
        case AuthPrompt::Kind::Error: return "Error";
    }
    return "?";
}

asio::awaitable<void> run_and_flag(runtime::QueueReceiver<greetd::Request> requests, component::Sender<AppMsg> app,
                                   greetd::WorkerOptions options, std::shared_ptr<std::atomic<bool>> finished) {
    co_await greetd::run_worker(std::move(requests), std::move(app), options);
    *finished = true;
}

template <class Done>
bool serve_main_context_until(Done done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace

std::string describe(const AppMsg& message) {
    if (auto* error = std::get_if<msg::Error>(&message)) return "Error: " + error->text;
    if (std::holds_alternative<msg::SessionStarted>(message)) return "SessionStarted";
    if (auto* outcome = std::get_if<msg::Outcome>(&message)) {
        if (auto* prompt = std::get_if<AuthPrompt>(&outcome->outcome)) {
            return std::string("Prompt ") + kind_name(prompt->kind) + ": " + prompt->text;
        }
        return "Success";
    }
    return "unexpected message";
}

greetd::WorkerOptions quick_options() {
    using std::chrono::milliseconds;
    return {.reply_limit = milliseconds(2000), .first_backoff = milliseconds(1), .longest_backoff = milliseconds(1)};
}

WorkerRun::WorkerRun(greetd::WorkerOptions options) {
    mailbox_.start([this](AppMsg message) {
        if (on_message) on_message(message);
        told_.push_back({describe(message), std::chrono::steady_clock::now()});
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

void WorkerRun::close_requests() { requests_.reset(); }

bool WorkerRun::wait_finished(std::chrono::milliseconds limit) {
    return serve_main_context_until([&] { return finished_->load(); }, limit);
}

std::vector<std::string> WorkerRun::wait_for(std::size_t count, std::chrono::milliseconds limit) {
    serve_main_context_until([&] { return told_.size() >= count; }, limit);
    return texts();
}

std::vector<std::string> WorkerRun::settle(std::chrono::milliseconds span) {
    serve_main_context_until([] { return false; }, span);
    return texts();
}

std::vector<std::string> WorkerRun::texts() const {
    std::vector<std::string> texts;
    for (const auto& item : told_) texts.push_back(item.text);
    return texts;
}

}  // namespace glimgate::testing
