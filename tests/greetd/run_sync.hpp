/*
 * Lets plain test code call a coroutine like a function, blocking until the context runs out of
 * work.
 */
#pragma once
// Runs one coroutine to completion on a private io_context.

#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>

#include <optional>
#include <utility>

namespace glimgate::testing {

namespace detail {
// asio::detached discards what a coroutine returns, so the value is put into the caller's
// optional.
template <class T>
asio::awaitable<void> store(asio::awaitable<T> task, std::optional<T>& result) {
    result.emplace(co_await std::move(task));
}
}  // namespace detail

template <class T>
T run_sync(asio::io_context& context, asio::awaitable<T> task) {
    std::optional<T> result;
    asio::co_spawn(context, detail::store(std::move(task), result), asio::detached);
    // A context that ran out of work stays stopped, and without this a second run() would return
    // at once.
    context.restart();
    context.run();
    return std::move(*result);
}

inline void run_sync(asio::io_context& context, asio::awaitable<void> task) {
    asio::co_spawn(context, std::move(task), asio::detached);
    context.restart();
    context.run();
}

}  // namespace glimgate::testing
