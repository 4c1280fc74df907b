#pragma once
// The process-wide asynchronous runtime: one io_context run by exactly one worker
// thread. Tasks are spawned detached; nobody keeps a handle.

#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>

#include <utility>

namespace glimgate::runtime {

// Starts the worker thread on first use. At exit the runtime stops its tasks where
// they stand and joins the thread.
asio::io_context& io_context();

template <class Awaitable>
void spawn(Awaitable task) {
    asio::co_spawn(io_context(), std::move(task), asio::detached);
}

}  // namespace glimgate::runtime
