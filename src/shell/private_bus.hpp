#pragma once
// A session bus of the greeter's own, for a screen reader where greetd's account has none: a
// dbus-daemon child whose address GLib, GTK and the screen reader all take from the environment.
// The accessibility bus is started on it on demand. It ends with the greeter, also when the
// greeter is killed.

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace glimgate {

class PrivateBus {
public:
    // Null when dbus-daemon cannot be started or names no address within `limit`.
    static std::unique_ptr<PrivateBus> start(std::chrono::milliseconds limit = std::chrono::seconds(2));
    PrivateBus(pid_t daemon, std::string address);
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    const std::string& address() const { return address_; }

private:
    pid_t daemon_;
    std::string address_;
};

// Where never_autolaunch_session_bus found no session bus (`overrides`, what it set) and a screen
// reader is installed, starts the private bus and points GLib and GTK at it: without a bus the screen
// reader could not read the screen. Null, and nothing changed, otherwise.
std::unique_ptr<PrivateBus> use_private_bus(const std::vector<std::pair<std::string, std::string>>& overrides);

}  // namespace glimgate
