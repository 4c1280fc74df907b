// How much CPU the login conversation worker uses while greetd cannot be reached and
// the login screen asks again after every failure (a cancel, then a new session
// request), as it does when it lists the machine's accounts.
//
// Usage: greetd_idle_cpu [seconds] [--unpaced]
//   seconds    how long to run (default 60)
//   --unpaced  no delay between connection attempts, for comparison

#include "component/sender.hpp"
#include "greetd/worker.hpp"
#include "greetd/worker_event.hpp"
#include "runtime/runtime.hpp"

#include <glib.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace glimgate;

namespace {

double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    greetd::WorkerOptions options;
    if (argc > 2 && std::string(argv[2]) == "--unpaced") {
        options.first_backoff = options.longest_backoff = std::chrono::milliseconds(0);
    }
    ::unsetenv("GREETD_SOCK");

    auto [requests, receiver] = runtime::make_queue<greetd::Request>();
    int errors = 0;
    std::string last_error;
    component::Mailbox<greetd::WorkerEvent> screen([&](greetd::WorkerEvent event) {
        auto* error = std::get_if<greetd::event::Failed>(&event);
        if (!error) return;
        ++errors;
        last_error = error->text;
        requests.send(greetd::request::CancelSession{});
        requests.send(greetd::request::CreateSession{"alice"});
    });

    const double cpu_before = cpu_seconds();
    const auto wall_before = std::chrono::steady_clock::now();
    auto tell = [sender = screen.sender()](greetd::WorkerEvent event) { sender.send(std::move(event)); };
    runtime::spawn(greetd::run_worker(std::move(receiver), std::move(tell), options));

    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_timeout_add_seconds(
        static_cast<guint>(seconds),
        [](gpointer data) {
            g_main_loop_quit(static_cast<GMainLoop*>(data));
            return G_SOURCE_REMOVE;
        },
        loop);
    g_main_loop_run(loop);
    g_main_loop_unref(loop);

    const double cpu = cpu_seconds() - cpu_before;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_before).count();
    std::printf("greetd unreachable for %.1f s: %d failed attempts, CPU %.3f s = %.3f%% of one core\n", wall, errors,
                cpu, 100.0 * cpu / wall);
    std::printf("last error: %s\n", last_error.c_str());
    return 0;
}
