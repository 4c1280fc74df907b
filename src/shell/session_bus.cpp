/*
 * Decides from the environment whether GLib would find a session bus, and if not, sets variables
 * that keep it from looking. The decision takes its two lookups as functions and changes nothing
 * itself; never_autolaunch_session_bus supplies the real ones and applies the result.
 */
#include "shell/session_bus.hpp"

#include <sys/stat.h>

#include <cstdlib>

namespace glimgate {

std::vector<std::pair<std::string, std::string>> session_bus_overrides(const EnvironmentLookup& lookup,
                                                                       const IsSocket& is_socket) {
    const auto address = lookup("DBUS_SESSION_BUS_ADDRESS");
    if (address && !address->empty()) return {};
    // GLib's own first choice after the variable: the per-user bus of a systemd user session.
    if (const auto runtime = lookup("XDG_RUNTIME_DIR"); runtime && !runtime->empty() && is_socket(*runtime + "/bus"))
        return {};
    std::vector<std::pair<std::string, std::string>> overrides{{"DBUS_SESSION_BUS_ADDRESS", no_session_bus_address}};
    // Presence alone counts here: a GTK_A11Y set to an empty string is left as it is, while an
    // empty bus address above counts as none.
    if (!lookup("GTK_A11Y")) overrides.emplace_back("GTK_A11Y", "none");
    return overrides;
}

std::vector<std::pair<std::string, std::string>> never_autolaunch_session_bus() {
    const auto lookup = [](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());
        if (value == nullptr) return std::nullopt;
        return std::string(value);
    };
    const auto is_socket = [](const std::string& path) {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
    };
    auto overrides = session_bus_overrides(lookup, is_socket);
    // Overwriting matters when DBUS_SESSION_BUS_ADDRESS exists but is empty: without the final 1,
    // setenv would keep the empty value.
    for (const auto& [name, value] : overrides) ::setenv(name.c_str(), value.c_str(), 1);
    return overrides;
}

}  // namespace glimgate
