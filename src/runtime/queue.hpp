#pragma once
// An unbounded FIFO between threads: any number of senders, one receiver that
// awaits items from a coroutine. Sending never blocks. The queue closes for the
// receiver once every sender is gone and it has been drained; a send fails once
// the receiver is gone.

#include <asio/any_io_executor.hpp>
#include <asio/associated_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/awaitable.hpp>
#include <asio/execution/outstanding_work.hpp>
#include <asio/post.hpp>
#include <asio/prefer.hpp>
#include <asio/use_awaitable.hpp>

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace glimgate::runtime {

namespace detail {

// Type-erased, move-only completion for the one suspended receiver.
struct Waiter {
    virtual ~Waiter() = default;
    virtual void wake() = 0;
};

template <class Handler>
class WaiterFor final : public Waiter {
public:
    explicit WaiterFor(Handler handler)
        : handler_(std::move(handler)),
          // Keeps the receiver's io_context running while it waits for a sender.
          work_(asio::prefer(asio::get_associated_executor(handler_), asio::execution::outstanding_work.tracked)) {}

    void wake() override {
        auto executor = std::move(work_);
        asio::post(executor, std::move(handler_));
    }

private:
    Handler handler_;
    asio::any_io_executor work_;
};

template <class T>
struct QueueState {
    std::mutex mutex;
    std::deque<T> items;
    std::size_t senders = 0;
    bool receiver_alive = true;
    std::unique_ptr<Waiter> waiter;

    // Called with the mutex held; the waiter is woken after unlocking.
    std::unique_ptr<Waiter> take_waiter() { return std::exchange(waiter, nullptr); }
};

}  // namespace detail

template <class T>
class QueueSender {
public:
    explicit QueueSender(std::shared_ptr<detail::QueueState<T>> state) : state_(std::move(state)) { attach(); }
    QueueSender(const QueueSender& other) : state_(other.state_) { attach(); }
    QueueSender(QueueSender&& other) noexcept : state_(std::move(other.state_)) {}
    QueueSender& operator=(QueueSender other) noexcept {
        std::swap(state_, other.state_);
        return *this;
    }
    ~QueueSender() { detach(); }

    // False when the receiver is gone; the item is then dropped.
    bool send(T item) const {
        if (!state_) return false;
        std::unique_ptr<detail::Waiter> waiter;
        {
            std::lock_guard lock(state_->mutex);
            if (!state_->receiver_alive) return false;
            state_->items.push_back(std::move(item));
            waiter = state_->take_waiter();
        }
        if (waiter) waiter->wake();
        return true;
    }

private:
    void attach() {
        if (!state_) return;
        std::lock_guard lock(state_->mutex);
        ++state_->senders;
    }
    void detach() {
        if (!state_) return;
        std::unique_ptr<detail::Waiter> waiter;
        {
            std::lock_guard lock(state_->mutex);
            if (--state_->senders == 0) waiter = state_->take_waiter();
        }
        if (waiter) waiter->wake();
        state_.reset();
    }

    std::shared_ptr<detail::QueueState<T>> state_;
};

template <class T>
class QueueReceiver {
public:
    explicit QueueReceiver(std::shared_ptr<detail::QueueState<T>> state) : state_(std::move(state)) {}
    QueueReceiver(QueueReceiver&&) noexcept = default;
    QueueReceiver& operator=(QueueReceiver&&) noexcept = default;
    QueueReceiver(const QueueReceiver&) = delete;
    QueueReceiver& operator=(const QueueReceiver&) = delete;
    ~QueueReceiver() {
        if (!state_) return;
        std::lock_guard lock(state_->mutex);
        state_->receiver_alive = false;
        state_->items.clear();
        state_->waiter.reset();
    }

    // The next item, or nullopt once every sender is gone and the queue is drained.
    asio::awaitable<std::optional<T>> receive() {
        for (;;) {
            if (auto item = try_receive()) co_return item;
            {
                std::lock_guard lock(state_->mutex);
                if (state_->items.empty() && state_->senders == 0) co_return std::nullopt;
            }
            co_await wait_for_change();
        }
    }

    std::optional<T> try_receive() {
        std::lock_guard lock(state_->mutex);
        if (state_->items.empty()) return std::nullopt;
        T item = std::move(state_->items.front());
        state_->items.pop_front();
        return item;
    }

private:
    asio::awaitable<void> wait_for_change() {
        auto state = state_;
        return asio::async_initiate<decltype(asio::use_awaitable), void()>(
            [state](auto handler) {
                using Handler = decltype(handler);
                std::unique_lock lock(state->mutex);
                if (!state->items.empty() || state->senders == 0) {
                    lock.unlock();
                    detail::WaiterFor<Handler>(std::move(handler)).wake();
                    return;
                }
                state->waiter = std::make_unique<detail::WaiterFor<Handler>>(std::move(handler));
            },
            asio::use_awaitable);
    }

    std::shared_ptr<detail::QueueState<T>> state_;
};

template <class T>
std::pair<QueueSender<T>, QueueReceiver<T>> make_queue() {
    auto state = std::make_shared<detail::QueueState<T>>();
    return {QueueSender<T>(state), QueueReceiver<T>(state)};
}

}  // namespace glimgate::runtime
