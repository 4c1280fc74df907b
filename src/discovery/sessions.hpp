#pragma once
// The desktop sessions installed on the machine, from their desktop-entry files.

#include "config/config.hpp"
#include "discovery/desktop_entry.hpp"
#include "discovery/exec_line.hpp"
#include "discovery/try_exec.hpp"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace glimgate::discovery {

enum class SessionKind { Wayland, X11 };

// "wayland" or "x11".
std::string_view to_string(SessionKind kind);

struct Session {
    std::string id;  // file name without ".desktop"
    std::string name;
    std::vector<std::string> cmd;
    SessionKind kind = SessionKind::Wayland;
    std::vector<std::string> starter;  // put before `cmd` when the session starts (an X server starter)
};

// Wayland directories first, then X11 ones, each in configured order.
// Unusable directories and files are skipped silently. X11 entries carry the
// configured starter, and are left out when the starter's program is not installed.
std::vector<Session> discover_sessions(const config::Sessions& config);

// One directory's usable sessions, sorted by id byte-wise.
std::vector<Session> scan_session_dir(const std::filesystem::path& dir, SessionKind kind);

// The first session with this id, when there is one.
std::optional<std::size_t> find_session(const std::vector<Session>& sessions, std::string_view id);

// First session whose id equals `default_id`; 0 when none does.
std::size_t default_session_index(const std::vector<Session>& sessions, std::string_view default_id);

// Whether X11 entries can be started: an empty starter, or one whose program is installed.
bool x11_starter_found(const config::Sessions& sessions);

struct StartRequest {
    std::vector<std::string> cmd;
    std::vector<std::string> env;
};

// Whether `entry` is NAME=value with a name a shell would take (letters, digits and '_', not
// starting with a digit); greetd hands anything else to PAM, which may refuse the whole start.
bool environment_entry_valid(std::string_view entry);

// The configured extra environment, without the entries that are not NAME=value.
std::vector<std::string> usable_session_environment(const config::Sessions& sessions);

// The starter and the entry's command, and the session's three environment entries followed by
// `extra_environment`.
StartRequest session_start_request(const Session& session, const std::vector<std::string>& extra_environment = {});

}  // namespace glimgate::discovery
