/*
 * Holds one ThreadState per thread and lets one StateLease at a time use it; taking a second on
 * the same thread aborts the program.
 */
#include "gtk_state.hpp"

#include <cstdio>
#include <cstdlib>

namespace theme::detail {
namespace {

struct GuardedState {
    ThreadState state;
    bool leased = false;
};

GuardedState& thread_state() {
    thread_local GuardedState guarded;
    return guarded;
}

}  // namespace

void stop_program(std::string_view message) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
    std::abort();
}

StateLease::StateLease() : state_(thread_state().state) {
    auto& guarded = thread_state();
    // Waiting would never end, because the holder is further up this same thread's call stack.
    if (guarded.leased) stop_program("theme library called back into itself while in use");
    guarded.leased = true;
}

StateLease::~StateLease() { thread_state().leased = false; }

}  // namespace theme::detail
