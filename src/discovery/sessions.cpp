/*
 * Builds the list of startable sessions from directories of desktop-entry files and turns a chosen
 * one into a command and environment. A file goes through the name check, the type check, parsing
 * and the TryExec test, and is dropped at the first that fails. Sessions with equal ids are not
 * merged; find_session takes the earliest, which puts Wayland entries ahead of X11 ones.
 * session_start_request takes its extra entries as given, while usable_session_environment is what
 * filters them.
 */
#include "discovery/sessions.hpp"

#include <textutil/text.hpp>

#include <algorithm>
#include <iterator>
#include <system_error>

namespace glimgate::discovery {

namespace fs = std::filesystem;

namespace {

// The id of a file named "<id>.desktop"; nothing for any other name, and for
// a hidden file named exactly ".desktop".
std::optional<std::string> desktop_file_id(const std::string& file_name) {
    constexpr std::string_view suffix = ".desktop";
    // The last dot decides, so `a.b.desktop` has the id `a.b`.
    const auto dot = file_name.rfind('.');
    if (dot == std::string::npos || dot == 0) return std::nullopt;
    if (std::string_view(file_name).substr(dot) != suffix) return std::nullopt;
    if (!textutil::is_valid_utf8(file_name)) return std::nullopt;
    return file_name.substr(0, dot);
}

std::optional<Session> read_session(const fs::path& path, std::string id, SessionKind kind) {
    // Checked first because opening a FIFO or device for reading could block the greeter.
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    const auto text = textutil::read_utf8_file(path);
    if (!text) return std::nullopt;
    auto entry = parse_desktop_entry(*text);
    if (!entry) return std::nullopt;
    if (entry->try_exec && !try_exec_found(*entry->try_exec)) return std::nullopt;
    // The starter stays empty here; discover_sessions fills it in for X11 entries.
    return Session{std::move(id), std::move(entry->name), split_exec(entry->exec), kind, {}};
}

}  // namespace

std::string_view to_string(SessionKind kind) {
    switch (kind) {
        case SessionKind::Wayland: return "wayland";
        case SessionKind::X11: return "x11";
    }
    // Reached only by a value outside the enumeration.
    return "wayland";
}

std::vector<Session> scan_session_dir(const fs::path& dir, SessionKind kind) {
    std::vector<Session> sessions;
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    // A directory that is missing or cannot be opened counts as having no sessions.
    if (ec) return sessions;
    // Stepping with increment(ec) rather than ++ keeps a read error from throwing; what was found
    // before it is still returned.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const fs::path name = it->path().filename();
        auto id = desktop_file_id(name.native());
        if (!id) continue;
        if (auto session = read_session(dir / name, std::move(*id), kind)) sessions.push_back(std::move(*session));
    }
    // std::string compares as unsigned bytes, a proper prefix first.
    std::sort(sessions.begin(), sessions.end(), [](const Session& a, const Session& b) { return a.id < b.id; });
    return sessions;
}

std::vector<Session> discover_sessions(const config::Sessions& config) {
    std::vector<Session> sessions;
    auto scan_all = [&](const std::vector<std::string>& dirs, SessionKind kind) {
        for (const auto& dir : dirs) {
            auto found = scan_session_dir(dir, kind);
            std::move(found.begin(), found.end(), std::back_inserter(sessions));
        }
    };
    scan_all(config.wayland_dirs, SessionKind::Wayland);
    if (!x11_starter_found(config)) return sessions;
    // Wayland sessions already fill the front of the list: with 3 of them, the starter goes only
    // to index 3 and later.
    const auto first_x11 = sessions.size();
    scan_all(config.xsessions_dirs, SessionKind::X11);
    for (auto it = sessions.begin() + static_cast<std::ptrdiff_t>(first_x11); it != sessions.end(); ++it)
        it->starter = config.x11_starter;
    return sessions;
}

std::optional<std::size_t> find_session(const std::vector<Session>& sessions, std::string_view id) {
    const auto match =
        std::find_if(sessions.begin(), sessions.end(), [&](const Session& session) { return session.id == id; });
    if (match == sessions.end()) return std::nullopt;
    return static_cast<std::size_t>(match - sessions.begin());
}

// The fallback 0 is also the result for an empty list, where it is no valid index, so a caller has
// to rule that out before using it.
std::size_t default_session_index(const std::vector<Session>& sessions, std::string_view default_id) {
    return find_session(sessions, default_id).value_or(0);
}

bool x11_starter_found(const config::Sessions& sessions) {
    // The emptiness test must come first, since front() on an empty vector is undefined. Only the
    // first word is looked up, as the program to run.
    return sessions.x11_starter.empty() || try_exec_found(sessions.x11_starter.front());
}

bool environment_entry_valid(std::string_view entry) {
    const auto equals = entry.find('=');
    // `A=` passes with an empty value, while `=x` and `A` fail. Refusing an equals sign at
    // position 0 also keeps name non-empty for front() below.
    if (equals == 0 || equals == std::string_view::npos) return false;
    const auto name = entry.substr(0, equals);
    // Explicit ranges keep the answer independent of the locale, unlike isalpha.
    const auto ascii_letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    if (!ascii_letter(name.front())) return false;
    return std::all_of(name.begin(), name.end(), [&](char c) { return ascii_letter(c) || (c >= '0' && c <= '9'); });
}

std::vector<std::string> usable_session_environment(const config::Sessions& sessions) {
    std::vector<std::string> usable;
    std::copy_if(sessions.environment.begin(), sessions.environment.end(), std::back_inserter(usable),
                 [](const std::string& entry) { return environment_entry_valid(entry); });
    return usable;
}

StartRequest session_start_request(const Session& session, const std::vector<std::string>& extra_environment) {
    // A session without an id is identified by its display name in both desktop variables.
    const std::string& desktop = session.id.empty() ? session.name : session.id;
    std::vector<std::string> cmd = session.starter;
    // A starter of `starter --` and a command of `app -x` become the four arguments `starter --
    // app -x`.
    cmd.insert(cmd.end(), session.cmd.begin(), session.cmd.end());
    std::vector<std::string> env{
        "XDG_SESSION_TYPE=" + std::string(to_string(session.kind)),
        "XDG_SESSION_DESKTOP=" + desktop,
        "XDG_CURRENT_DESKTOP=" + desktop,
    };
    env.insert(env.end(), extra_environment.begin(), extra_environment.end());
    return StartRequest{std::move(cmd), std::move(env)};
}

}  // namespace glimgate::discovery
