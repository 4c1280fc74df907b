#pragma once
// Keeping GLib from starting a session bus of its own. With no bus address and no per-user
// bus socket, GLib runs `dbus-launch --autolaunch` whenever an X display is named (Xwayland
// under cage or sway): seconds of black screen per attempt with an unwritable home, and bus
// processes left running as the greeter's account after it exits.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace glimgate {

// An address GLib refuses at once, without connecting or spawning anything.
inline constexpr const char* no_session_bus_address = "disabled:";

using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;
using IsSocket = std::function<bool(const std::string& path)>;

// The variables to set before GLib first asks for the session bus; empty when a bus is there.
// Without a bus there is no accessibility either, so GTK is told not to look for one (unless
// GTK_A11Y was chosen by whoever started the greeter).
std::vector<std::pair<std::string, std::string>> session_bus_overrides(const EnvironmentLookup& lookup,
                                                                       const IsSocket& is_socket);

// Applies session_bus_overrides to this process's environment and returns them; call before GTK
// initialises.
std::vector<std::pair<std::string, std::string>> never_autolaunch_session_bus();

}  // namespace glimgate
