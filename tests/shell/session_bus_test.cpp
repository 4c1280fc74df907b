/*
 * Checks which environment variables session_bus_overrides wants set so that GLib does not launch
 * a bus of its own. Each case supplies a made-up environment and a set of socket paths, which the
 * test passes in as two callbacks, so neither the real environment nor the file system is touched.
 */
#include "shell/session_bus.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>

using glimgate::session_bus_overrides;

namespace {

using Overrides = std::vector<std::pair<std::string, std::string>>;

struct BusCase {
    const char* name;
    std::map<std::string, std::string> environment;
    std::set<std::string> sockets;
    Overrides expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const BusCase& c, std::ostream* os) { *os << c.name; }

// The result is compared as a vector, so the order counts too: the bus address comes before
// GTK_A11Y.
const Overrides no_bus_no_a11y{{"DBUS_SESSION_BUS_ADDRESS", "disabled:"}, {"GTK_A11Y", "none"}};

class SessionBus : public testing::TestWithParam<BusCase> {};

TEST_P(SessionBus, SetsWhatKeepsGlibFromLaunchingABus) {
    const auto& c = GetParam();
    // Unset gives nullopt while set but empty gives an empty string; the two must stay distinct
    // for the empty-value cases to mean anything.
    const auto lookup = [&](const std::string& name) -> std::optional<std::string> {
        const auto found = c.environment.find(name);
        if (found == c.environment.end()) return std::nullopt;
        return found->second;
    };
    const auto is_socket = [&](const std::string& path) { return c.sockets.count(path) > 0; };
    EXPECT_EQ(session_bus_overrides(lookup, is_socket), c.expected);
}

// The empty runtime folder case lists "/bus" as a socket on purpose: joining the empty folder with
// "/bus" would find it and wrongly return no overrides.
INSTANTIATE_TEST_SUITE_P(
    Environments, SessionBus,
    testing::Values(
        BusCase{"a bus address is kept", {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/bus"}, {"DISPLAY", ":0"}}, {},
                {}},
        BusCase{"the per-user bus socket is used", {{"XDG_RUNTIME_DIR", "/run/user/102"}}, {"/run/user/102/bus"}, {}},
        BusCase{"Xwayland's display without any bus", {{"DISPLAY", ":0"}, {"XDG_RUNTIME_DIR", "/run/user/102"}}, {},
                no_bus_no_a11y},
        BusCase{"an empty address counts as none", {{"DBUS_SESSION_BUS_ADDRESS", ""}}, {}, no_bus_no_a11y},
        BusCase{"an empty runtime folder has no bus socket", {{"XDG_RUNTIME_DIR", ""}}, {"/bus"}, no_bus_no_a11y},
        BusCase{"nothing set at all", {}, {}, no_bus_no_a11y},
        BusCase{"GTK_A11Y chosen by the caller is left alone",
                {{"GTK_A11Y", "atspi"}},
                {},
                {{"DBUS_SESSION_BUS_ADDRESS", "disabled:"}}}));

}  // namespace
