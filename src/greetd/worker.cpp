#include "greetd/worker.hpp"

#include "greetd/client.hpp"
#include "greetd/pacing.hpp"
#include "greetd/time_limit.hpp"

#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <fmt/format.h>

#include <exception>
#include <optional>
#include <utility>

namespace glimgate::greetd {

namespace {

// One exchange for one request; on success, the message that tells the login screen.
asio::awaitable<ClientResult<WorkerEvent>> carry_out(GreetdConnection& connection, Request request) {
    if (auto* start = std::get_if<request::StartSession>(&request)) {
        auto started = co_await start_session(connection, std::move(start->cmd), std::move(start->env));
        if (auto* failure = std::get_if<GreetdClientError>(&started)) co_return std::move(*failure);
        co_return event::SessionStarted{};
    }
    ClientResult<Reply> replied = co_await exchange(connection, std::move(request));
    if (auto* failure = std::get_if<GreetdClientError>(&replied)) co_return std::move(*failure);
    co_return event::Replied{std::get<Reply>(std::move(replied))};
}

asio::awaitable<bool> cancel_and_report_done(GreetdConnection& connection) {
    co_await cancel_session(connection);
    co_return true;
}

class Worker {
public:
    Worker(WorkerEventSink tell, WorkerOptions options)
        : tell_(std::move(tell)), options_(options), pacing_(options.first_backoff, options.longest_backoff) {}

    asio::awaitable<void> run(runtime::QueueReceiver<Request>& requests) {
        co_await connect_paced(/*for_request=*/false);
        for (;;) {
            auto request = co_await requests.receive();
            if (!request) break;
            try {
                co_await handle(std::move(*request));
            } catch (const std::exception& error) {
                // Nothing in an exchange is expected to throw; keep serving whatever comes next.
                drop_connection();
                tell_error(fmt::format("greetd IPC error: i/o error: {}", error.what()));
            }
        }
    }

private:
    asio::awaitable<void> handle(Request request) {
        if (std::holds_alternative<request::CancelSession>(request)) {
            // Never paced and never a reason to connect: without a connection there is nothing to cancel.
            if (connection_) co_await cancel_bounded();
            co_return;
        }
        if (!connection_) {
            const bool connected = co_await connect_paced();
            if (!connected) co_return;
        }
        if (session_may_linger_) {
            // greetd keeps a session under configuration when its greeter's connection closes, and would
            // refuse the next create_session; whatever it held is let go first, without a word to the user.
            co_await cancel_bounded();
            session_may_linger_ = false;  // one attempt: a greetd that ignores it is not asked again and again
            if (!connection_ && !co_await connect_paced()) co_return;
        }

        auto exchange = carry_out(*connection_, std::move(request));
        auto result = co_await within(options_.reply_limit, std::move(exchange));
        if (!result) {
            drop_connection();
            tell_error("greetd did not respond within " + reply_limit_text(options_.reply_limit));
            co_return;
        }
        if (auto* event = std::get_if<WorkerEvent>(&*result)) {
            tell_(std::move(*event));
            co_return;
        }
        auto& failure = std::get<GreetdClientError>(*result);
        if (std::holds_alternative<client_error::Daemon>(failure)) {
            // greetd keeps a failed session open; close it before the login screen asks again.
            co_await cancel_bounded();
        } else {
            drop_connection();
        }
        tell_error(display(failure));
    }

    asio::awaitable<bool> connect_paced(bool for_request = true) {
        if (auto earliest = pacing_.earliest_attempt()) {
            asio::steady_timer timer(co_await asio::this_coro::executor, *earliest);
            asio::error_code ignored;
            co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
        }
        auto connected = co_await connect();
        if (auto* failure = std::get_if<GreetdClientError>(&connected)) {
            const auto now = ConnectPacing::Clock::now();
            pacing_.failed(now);
            const auto held_back =
                std::chrono::ceil<std::chrono::milliseconds>(pacing_.earliest_attempt().value_or(now) - now);
            tell_(event::Failed{"Cannot reach greetd: " + display(*failure), for_request, held_back, true});
            co_return false;
        }
        pacing_.succeeded();
        connection_.emplace(std::get<GreetdConnection>(std::move(connected)));
        co_return true;
    }

    // A greetd that never answers a cancel must not hold up the requests behind it.
    asio::awaitable<void> cancel_bounded() {
        auto cancel = cancel_and_report_done(*connection_);
        const auto finished = co_await within(options_.reply_limit, std::move(cancel));
        if (finished) {
            session_may_linger_ = false;
        } else {
            drop_connection();
        }
    }

    // Closing in mid-conversation; greetd may still hold the session that conversation was configuring.
    void drop_connection() {
        connection_.reset();
        session_may_linger_ = true;
    }

    void tell_error(std::string text) { tell_(event::Failed{std::move(text)}); }

    WorkerEventSink tell_;
    WorkerOptions options_;
    ConnectPacing pacing_;
    std::optional<GreetdConnection> connection_;
    bool session_may_linger_ = false;
};

}  // namespace

std::string reply_limit_text(std::chrono::milliseconds limit) {
    if (limit.count() % 1000 == 0) return fmt::format("{}s", limit.count() / 1000);
    return fmt::format("{}ms", limit.count());
}

asio::awaitable<void> run_worker(runtime::QueueReceiver<Request> requests, WorkerEventSink tell,
                                 WorkerOptions options) {
    Worker worker(std::move(tell), options);
    co_await worker.run(requests);
}

}  // namespace glimgate::greetd
