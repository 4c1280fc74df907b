#include "runtime/runtime.hpp"

#include <asio/executor_work_guard.hpp>

#include <thread>

namespace glimgate::runtime {

namespace {

class Runtime {
public:
    Runtime() : thread_([this] { context_.run(); }) {}
    ~Runtime() {
        // Tasks are never awaited; at exit they are simply stopped where they stand.
        work_.reset();
        context_.stop();
        if (thread_.joinable()) thread_.join();
    }
    asio::io_context& context() { return context_; }

private:
    asio::io_context context_{1};
    asio::executor_work_guard<asio::io_context::executor_type> work_ = asio::make_work_guard(context_);
    std::thread thread_;
};

}  // namespace

asio::io_context& io_context() {
    static Runtime runtime;
    return runtime.context();
}

}  // namespace glimgate::runtime
