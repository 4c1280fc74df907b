/*
 * Builds folders of desktop entries and checks what becomes of them on the way from file to start
 * request. scan_session_dir turns one folder into a list sorted by id, discover_sessions joins
 * such lists and fits X11 entries to the configured starter, and session_start_request turns one
 * session into a command and environment. PATH and the working directory belong to the whole
 * process, so the tests that alter them use guards that restore them when the test body ends.
 * Lookup by id is tested on hand-built lists without files.
 */
#include "discovery/sessions.hpp"

#include "fixture.hpp"
#include <textutil/text.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

using namespace glimgate::discovery;
using discovery_test::TempFolder;
namespace fs = std::filesystem;

namespace {

// `extra` lands after Exec in the same group, so each line in it must bring its own newline.
std::string entry_text(const std::string& name, const std::string& exec, const std::string& extra = "") {
    return "[Desktop Entry]\nName=" + name + "\nExec=" + exec + "\n" + extra;
}

// Keeps order and duplicates, so comparing the result checks the sorting and the count as well as
// the ids.
std::vector<std::string> ids(const std::vector<Session>& sessions) {
    std::vector<std::string> out;
    for (const auto& s : sessions) out.push_back(s.id);
    return out;
}

// Sets or unsets PATH for one test and puts it back afterwards.
class ScopedPath {
public:
    // The value is copied into a string because a later setenv may invalidate the pointer getenv
    // returned. An unset PATH leaves saved_ empty, which the destructor must tell apart from a
    // PATH set to "".
    ScopedPath() {
        if (const char* old = std::getenv("PATH")) saved_ = old;
    }
    ~ScopedPath() {
        if (saved_) ::setenv("PATH", saved_->c_str(), 1);
        else ::unsetenv("PATH");
    }
    void set(const std::string& value) { ::setenv("PATH", value.c_str(), 1); }
    void unset() { ::unsetenv("PATH"); }

private:
    std::optional<std::string> saved_;
};

// Runs the test in another working directory and goes back afterwards.
class ScopedCwd {
public:
    // saved_ is initialised before the body runs, so it holds the old directory and not `dir`.
    explicit ScopedCwd(const fs::path& dir) : saved_(fs::current_path()) { fs::current_path(dir); }
    ~ScopedCwd() { fs::current_path(saved_); }

private:
    fs::path saved_;
};

// Mode 0744: the owner may run the file, group and others may only read it.
constexpr auto executable = fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read;

}  // namespace

class SessionDir : public TempFolder {};

// Ids compare byte by byte without a locale: 'B' (0x42) comes before 'a' (0x61), "a" before the
// longer "a-b", '-' (0x2D) before 'b' (0x62), and the accented id last because its UTF-8 form
// starts with 0xC3.
TEST_F(SessionDir, SortsByIdBytesWhateverTheListingOrder) {
    for (const char* id : {"b", "ab", "a-b", "\u00E9t\u00E9", "a", "B"})
        write(fs::path("s") / (std::string(id) + ".desktop"), entry_text(id, id));
    const auto sessions = scan_session_dir(root / "s", SessionKind::X11);
    EXPECT_EQ(ids(sessions), (std::vector<std::string>{"B", "a", "a-b", "ab", "b", "\u00E9t\u00E9"}));
    for (const auto& s : sessions) {
        EXPECT_EQ(s.kind, SessionKind::X11);
        EXPECT_EQ(s.cmd, std::vector<std::string>{s.id});
    }
}

// Only good.desktop and the link to it may survive. The rest fail on the name (wrong case, wrong
// suffix, nothing before the suffix, not UTF-8), on the content, or on the kind of file.
TEST_F(SessionDir, SkipsEverythingThatIsNotAUsableEntry) {
    write("s/good.desktop", entry_text("Good", "good --flag %U"));
    write("s/upper.DESKTOP", entry_text("U", "u"));
    write("s/backup.desktop.bak", entry_text("B", "b"));
    write("s/.desktop", entry_text("Dot", "dot"));
    write("s/plain", entry_text("P", "p"));
    write("s/latin1.desktop", entry_text("Caf\xe9", "cafe"));
    write("s/no-exec.desktop", "[Desktop Entry]\nName=X\n");
    write("s/no-group.desktop", "Name=X\nExec=x\n");
    write("s/hidden.desktop", entry_text("H", "h", "Hidden=true\n"));
    write("s/\xff\xfe.desktop", entry_text("Bad name", "x"));
    // The file starts with a valid entry and is then grown to one byte over the limit, so its size
    // alone is the reason to skip it.
    fs::resize_file(write("s/huge.desktop", entry_text("Huge", "x")), textutil::max_file_size + 1);
    fs::create_directories(root / "s/folder.desktop");
    fs::create_symlink(root / "nowhere", root / "s/dangling.desktop");
    // A link to a regular file is followed, and the id comes from the link's own name: "linked",
    // not "good".
    fs::create_symlink(root / "s/good.desktop", root / "s/linked.desktop");
    // Opening a FIFO for reading normally blocks until a writer appears, and here there is none,
    // so a scan that opened it like a plain file would hang instead of failing.
    ASSERT_EQ(::mkfifo((root / "s/fifo.desktop").c_str(), 0644), 0);

    const auto sessions = scan_session_dir(root / "s", SessionKind::Wayland);
    ASSERT_EQ(ids(sessions), (std::vector<std::string>{"good", "linked"}));
    EXPECT_EQ(sessions[0].name, "Good");
    EXPECT_EQ(sessions[0].cmd, (std::vector<std::string>{"good", "--flag"}));
}

// An Exec key that is present but yields no words keeps the entry, unlike a missing Exec key,
// which drops it. "%F %u" holds nothing but field codes, so the command comes out empty; an empty
// Name is kept as it is too.
TEST_F(SessionDir, EmptyCommandIsStillListed) {
    write("s/codes.desktop", entry_text("Codes", "%F %u"));
    write("s/empty.desktop", entry_text("", ""));
    const auto sessions = scan_session_dir(root / "s", SessionKind::Wayland);
    ASSERT_EQ(ids(sessions), (std::vector<std::string>{"codes", "empty"}));
    EXPECT_TRUE(sessions[0].cmd.empty());
    EXPECT_EQ(sessions[1].name, "");
}

TEST_F(SessionDir, MissingDirectoryGivesNothing) {
    EXPECT_TRUE(scan_session_dir(root / "missing", SessionKind::Wayland).empty());
    // A regular file in place of the directory also gives an empty list instead of an error.
    write("file", "x");
    EXPECT_TRUE(scan_session_dir(root / "file", SessionKind::Wayland).empty());
}

TEST_F(SessionDir, TryExecIsLookedUpOnPath) {
    // Of the three names in bin, only `present` is both a regular file and executable; the other
    // two each miss one of these conditions.
    write("bin/present", "#!/bin/sh\n", executable);
    write("bin/not-executable", "", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_directories(root / "bin/a-folder");
    write("s/found.desktop", entry_text("F", "f", "TryExec=present\n"));
    write("s/absolute.desktop", entry_text("A", "a", "TryExec=" + (root / "bin/present").string() + "\n"));
    write("s/absent.desktop", entry_text("M", "m", "TryExec=absent\n"));
    write("s/no-x-bit.desktop", entry_text("N", "n", "TryExec=not-executable\n"));
    write("s/folder.desktop", entry_text("D", "d", "TryExec=a-folder\n"));

    ScopedPath path;
    // The first element does not exist, which must not stop the search before it reaches bin.
    path.set("/nonexistent:" + (root / "bin").string());
    EXPECT_EQ(ids(scan_session_dir(root / "s", SessionKind::Wayland)), (std::vector<std::string>{"absolute", "found"}));
    // With PATH unset a bare name such as "present" can no longer be found, while the absolute
    // TryExec still is, because a path with a slash needs no search.
    path.unset();
    EXPECT_EQ(ids(scan_session_dir(root / "s", SessionKind::Wayland)), (std::vector<std::string>{"absolute"}));
}

class TryExec : public TempFolder {};

TEST_F(TryExec, PathElementsAndPermissionBits) {
    write("bin/tool", "", executable);
    // Mode 0401 gives execute permission to others alone. It still counts as found, so the check
    // is whether any execute bit is set and not whether the owner could run the file.
    write("bin/other-x", "", fs::perms::owner_read | fs::perms::others_exec);
    write("bin/plain", "", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_directories(root / "bin/folder");
    fs::create_symlink(root / "bin/tool", root / "bin/link");
    fs::create_symlink(root / "bin/missing", root / "bin/dangling");
    const std::string bin = (root / "bin").string();
    // Makes bin the current directory, which the relative "./tool" and the empty path elements
    // below resolve against. The guard leaves bin before TearDown deletes it.
    const ScopedCwd cwd(root / "bin");

    struct Case {
        std::string program;
        std::optional<std::string> search_path;  // owned: some values are built in place below
        bool found;
    };
    // An empty path element means the current directory, whether it is the whole value, leading,
    // doubled or trailing, so those rows find `tool` through the working directory. An unset path
    // (nullopt) has no elements and finds nothing. A program with a slash skips the search but
    // must still be an executable regular file. The last row passes its length, 5, so that the NUL
    // inside the name reaches the function; such a name is not found.
    const std::vector<Case> cases = {
        {"tool", bin, true},
        {"tool", "/nonexistent:" + bin + ":/also-not", true},
        {"other-x", bin, true},
        {"link", bin, true},
        {"plain", bin, false},
        {"folder", bin, false},
        {"dangling", bin, false},
        {"absent", bin, false},
        {"tool", "/nonexistent", false},
        {"tool", std::nullopt, false},
        {"tool", "", true},
        {"tool", ":/nonexistent", true},
        {"tool", "/nonexistent::/x", true},
        {"tool", "/nonexistent:", true},
        {bin + "/tool", std::nullopt, true},
        {"./tool", std::nullopt, true},
        {bin + "/plain", bin, false},
        {bin + "/folder", bin, false},
        {std::string("to\0ol", 5), bin, false},
    };
    for (const auto& c : cases) {
        const std::string shown = c.search_path ? std::string(*c.search_path) : "(unset)";
        EXPECT_EQ(try_exec_found(c.program, c.search_path), c.found) << c.program << " on " << shown;
    }
    // Where: the first directory that holds it, in the search path's order.
    write("later/tool", "", fs::perms::owner_exec);
    const std::string later = (root / "later").string();
    // Both folders hold `tool`, so swapping them changes the answer. The result is the full path,
    // built from the directory as it was written in the search path.
    EXPECT_EQ(find_executable("tool", "/nonexistent:" + later + ":" + bin), later + "/tool");
    EXPECT_EQ(find_executable("tool", bin + ":" + later), bin + "/tool");
    EXPECT_EQ(find_executable(bin + "/tool", std::nullopt), bin + "/tool");
    // `plain` exists but has no execute bit, so the search passes it over and ends with nullopt.
    EXPECT_EQ(find_executable("plain", bin), std::nullopt);
}

class DiscoverSessions : public TempFolder {};

// Sorting happens within a directory, not across them: w1 gives shared and z, then w2 gives a, so
// z stays ahead of a. The missing directory between them adds nothing. Both entries with the id
// "shared" are kept, since one is Wayland and the other X11.
TEST_F(DiscoverSessions, WaylandDirectoriesFirstThenX11InConfiguredOrder) {
    write("w1/z.desktop", entry_text("Z", "z"));
    write("w1/shared.desktop", entry_text("Shared W", "shared-w"));
    write("w2/a.desktop", entry_text("A", "a"));
    write("x/shared.desktop", entry_text("Shared X", "shared-x"));
    write("x/b.desktop", entry_text("B", "b"));

    glimgate::config::Sessions config;
    config.wayland_dirs = {(root / "w1").string(), (root / "missing").string(), (root / "w2").string()};
    config.xsessions_dirs = {(root / "x").string()};
    const auto sessions = discover_sessions(config);
    EXPECT_EQ(ids(sessions), (std::vector<std::string>{"shared", "z", "a", "b", "shared"}));
    ASSERT_EQ(sessions.size(), 5u);
    EXPECT_EQ(sessions[0].kind, SessionKind::Wayland);
    EXPECT_EQ(sessions[0].name, "Shared W");
    EXPECT_EQ(sessions[2].kind, SessionKind::Wayland);
    EXPECT_EQ(sessions[4].kind, SessionKind::X11);
    EXPECT_EQ(sessions[4].cmd, std::vector<std::string>{"shared-x"});

    config.wayland_dirs.clear();
    EXPECT_EQ(ids(discover_sessions(config)), (std::vector<std::string>{"b", "shared"}));
}

TEST_F(DiscoverSessions, X11EntriesStartThroughTheStarterOrAreNotOffered) {
    write("w/desk.desktop", entry_text("Desk", "desk"));
    write("x/wm.desktop", entry_text("WM", "wm --flag"));
    const auto starter = write("bin/starter", "#!/bin/sh\n", fs::perms::owner_all);
    glimgate::config::Sessions config;
    config.wayland_dirs = {(root / "w").string()};
    config.xsessions_dirs = {(root / "x").string()};

    // The starter is a list of words put in front of an X11 command: {starter, /usr/bin/env} and
    // {wm, --flag} become four words. The Wayland command stays as it is.
    config.x11_starter = {starter.string(), "/usr/bin/env"};
    auto sessions = discover_sessions(config);
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_EQ(session_start_request(sessions[0]).cmd, std::vector<std::string>{"desk"});
    EXPECT_EQ(session_start_request(sessions[1]).cmd,
              (std::vector<std::string>{starter.string(), "/usr/bin/env", "wm", "--flag"}));
    EXPECT_EQ(session_start_request(sessions[1]).env.front(), "XDG_SESSION_TYPE=x11");

    // With no starter configured, X11 entries are still offered and their command runs alone.
    config.x11_starter = {};
    sessions = discover_sessions(config);
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_EQ(session_start_request(sessions[1]).cmd, (std::vector<std::string>{"wm", "--flag"}));

    // A starter that is configured but cannot be found is a different case from none at all: the
    // X11 entries are left out, because their start command would name a missing program.
    config.x11_starter = {(root / "bin/missing").string(), "/usr/bin/env"};
    EXPECT_FALSE(x11_starter_found(config));
    EXPECT_EQ(ids(discover_sessions(config)), std::vector<std::string>{"desk"});
}

// Both lookups compare the whole id exactly, so "Orv" fails although it is a display name, and so
// does "orv " with its trailing space. "orv" occurs at 1 and 3, and the first wins.
TEST(DefaultSession, FirstMatchingIdOrZero) {
    const std::vector<Session> list = {
        {"sway", "Sway", {"sway"}, SessionKind::Wayland, {}},
        {"orv", "Orv", {"orv"}, SessionKind::Wayland, {}},
        {"dwm", "dwm", {"dwm"}, SessionKind::X11, {}},
        {"orv", "Orv X", {"orv"}, SessionKind::X11, {}},
    };
    EXPECT_EQ(default_session_index(list, "orv"), 1u);
    EXPECT_EQ(default_session_index(list, "dwm"), 2u);
    EXPECT_EQ(default_session_index(list, "Orv"), 0u);
    EXPECT_EQ(default_session_index(list, "orv "), 0u);
    EXPECT_EQ(default_session_index(list, ""), 0u);
    // For an empty list the answer is still 0, so a caller must check that the list has entries
    // before indexing with it.
    EXPECT_EQ(default_session_index({}, "orv"), 0u);

    // The same search, but a miss is reported as nullopt, which tells "not there" apart from
    // "found at 0".
    EXPECT_EQ(find_session(list, "orv"), 1u);
    EXPECT_EQ(find_session(list, "dwm"), 2u);
    EXPECT_EQ(find_session(list, "Orv"), std::nullopt);
    EXPECT_EQ(find_session({}, "sway"), std::nullopt);
}

TEST(StartRequest, CommandAndThreeVariables) {
    const auto wayland =
        session_start_request({"sway", "Sway", {"sway", "--unsupported-gpu"}, SessionKind::Wayland, {}});
    EXPECT_EQ(wayland.cmd, (std::vector<std::string>{"sway", "--unsupported-gpu"}));
    EXPECT_EQ(wayland.env, (std::vector<std::string>{"XDG_SESSION_TYPE=wayland", "XDG_SESSION_DESKTOP=sway",
                                                     "XDG_CURRENT_DESKTOP=sway"}));

    // Without an id the desktop variables fall back to the name, spaces included. An empty command
    // is passed on as empty.
    const auto unnamed = session_start_request({"", "My Desk", {}, SessionKind::X11, {}});
    EXPECT_TRUE(unnamed.cmd.empty());
    EXPECT_EQ(unnamed.env, (std::vector<std::string>{"XDG_SESSION_TYPE=x11", "XDG_SESSION_DESKTOP=My Desk",
                                                     "XDG_CURRENT_DESKTOP=My Desk"}));
    EXPECT_EQ(to_string(SessionKind::Wayland), "wayland");
    EXPECT_EQ(to_string(SessionKind::X11), "x11");
}

TEST(StartRequest, ConfiguredEnvironmentFollowsTheThreeVariables) {
    glimgate::config::Sessions config;
    // Usable means NAME=value where the name is not empty, does not start with a digit and has no
    // space. The value may be empty, as in "_OK=", and the name ends at the first '=', so
    // "MIX=a=b" sets MIX to "a=b".
    config.environment = {"XKB_DEFAULT_LAYOUT=de", "=orphan", "2FA=on", "NO_EQUALS", "A B=c", "_OK=", "MIX=a=b"};
    const auto usable = usable_session_environment(config);
    EXPECT_EQ(usable, (std::vector<std::string>{"XKB_DEFAULT_LAYOUT=de", "_OK=", "MIX=a=b"}));

    // The configured values are appended after the three fixed variables and keep their own order.
    const auto start = session_start_request({"sway", "Sway", {"sway"}, SessionKind::Wayland, {}}, usable);
    EXPECT_EQ(start.env,
              (std::vector<std::string>{"XDG_SESSION_TYPE=wayland", "XDG_SESSION_DESKTOP=sway",
                                        "XDG_CURRENT_DESKTOP=sway", "XKB_DEFAULT_LAYOUT=de", "_OK=", "MIX=a=b"}));
}
