#pragma once
// Runs a task against a clock: whichever ends first wins and the other is cancelled.

#include <asio/awaitable.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include <chrono>
#include <optional>
#include <utility>

namespace glimgate::greetd {

namespace detail {
// The race below hands back a result that is itself a std::variant as if the timer had
// won, so results travel in a box.
template <class T>
struct Boxed {
    T value;
};

template <class T>
asio::awaitable<Boxed<T>> boxed(asio::awaitable<T> task) {
    T value = co_await std::move(task);
    co_return Boxed<T>{std::move(value)};
}
}  // namespace detail

// The task's result, or nothing when the limit was reached first. The task must not
// throw: a task ending in an exception counts as not having finished.
template <class T>
asio::awaitable<std::optional<T>> within(std::chrono::milliseconds limit, asio::awaitable<T> task) {
    using namespace asio::experimental::awaitable_operators;
    asio::steady_timer timer(co_await asio::this_coro::executor, limit);
    auto race = detail::boxed(std::move(task)) || timer.async_wait(asio::use_awaitable);
    auto first = co_await std::move(race);
    if (first.index() == 0) co_return std::move(std::get<0>(first).value);
    co_return std::nullopt;
}

}  // namespace glimgate::greetd
