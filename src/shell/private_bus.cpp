/*
 * Runs a dbus-daemon as a child process and puts its address into the greeter's environment. The
 * child prints its address on a pipe, which is read against a deadline, and only a daemon that
 * named one becomes an object. That object then owns the process, and destroying it stops the
 * daemon and waits for its exit.
 */
#include "shell/private_bus.hpp"

#include "discovery/screen_reader.hpp"
#include "textutil/owned_fd.hpp"

#include <glib.h>
#include <poll.h>
#include <spdlog/spdlog.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <optional>
#include <utility>

namespace glimgate {

namespace {

// Runs in the child between fork and exec; the setting survives exec, so the kernel signals the
// daemon when its parent dies.
void end_with_parent(gpointer) { ::prctl(PR_SET_PDEATHSIG, SIGTERM); }

// The first line the daemon writes: its address. Waits at most `limit`, since the greeter's
// window waits on it.
std::optional<std::string> read_address(int fd, std::chrono::milliseconds limit) {
    // Fixed once, so partial lines and interrupted polls cannot stretch the wait beyond the limit.
    const auto end = std::chrono::steady_clock::now() + limit;
    std::string line;
    while (line.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd readable{fd, POLLIN, 0};
        if (::poll(&readable, 1, static_cast<int>(left.count())) <= 0) continue;
        char chunk[256];
        const auto got = ::read(fd, chunk, sizeof chunk);
        // Zero bytes means the output was closed before a whole line arrived.
        if (got <= 0) return std::nullopt;
        line.append(chunk, static_cast<std::size_t>(got));
    }
    line.resize(line.find('\n'));
    if (line.empty()) return std::nullopt;
    return line;
}

void end(pid_t daemon) {
    ::kill(daemon, SIGTERM);
    ::waitpid(daemon, nullptr, 0);
}

}  // namespace

PrivateBus::PrivateBus(pid_t daemon, std::string address) : daemon_(daemon), address_(std::move(address)) {}

// The accessibility bus and its registry go when they lose this bus.
PrivateBus::~PrivateBus() { end(daemon_); }

std::unique_ptr<PrivateBus> PrivateBus::start(std::chrono::milliseconds limit) {
    char* argv[] = {const_cast<char*>("dbus-daemon"),     const_cast<char*>("--session"),
                    const_cast<char*>("--nofork"),        const_cast<char*>("--nopidfile"),
                    const_cast<char*>("--print-address"), nullptr};
    GPid daemon = 0;
    int out_fd = -1;
    GError* error = nullptr;
    // DO_NOT_REAP_CHILD leaves the exit status for waitpid in end, and --nofork keeps the pid
    // returned here the daemon's own.
    if (!g_spawn_async_with_pipes(nullptr, argv, nullptr,
                                  static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD),
                                  end_with_parent, nullptr, &daemon, nullptr, &out_fd, nullptr, &error)) {
        spdlog::warn("cannot start a session bus for the screen reader: {}", error ? error->message : "unknown error");
        g_clear_error(&error);
        return nullptr;
    }
    const textutil::OwnedFd out(out_fd);
    auto address = read_address(out.get(), limit);
    if (!address) {
        spdlog::warn("the session bus for the screen reader named no address");
        end(daemon);
        return nullptr;
    }
    spdlog::info("started a session bus for the screen reader");
    return std::make_unique<PrivateBus>(daemon, std::move(*address));
}

// May block for the default limit of start. Of the overrides only GTK_A11Y is undone. The caller
// must hold the result while the bus is needed, since dropping it ends the daemon but leaves its
// address in the environment.
std::unique_ptr<PrivateBus> use_private_bus(const std::vector<std::pair<std::string, std::string>>& overrides) {
    if (overrides.empty() || !discovery::find_screen_reader()) return nullptr;
    auto bus = PrivateBus::start();
    if (!bus) return nullptr;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus->address().c_str(), 1);
    // Turned off only for want of a bus.
    for (const auto& [name, value] : overrides)
        if (name == "GTK_A11Y") ::unsetenv(name.c_str());
    return bus;
}

}  // namespace glimgate
