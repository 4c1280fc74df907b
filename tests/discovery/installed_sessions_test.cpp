// Discovery over desktop entries that Debian packages install (sway, dwm),
// copied next to hand-made broken ones.

#include "discovery/sessions.hpp"
#include "fixture.hpp"

using namespace glimgate::discovery;
using discovery_test::TempFolder;
namespace fs = std::filesystem;

class InstalledSessions : public TempFolder {};

// Needs the sway and dwm packages: GTEST_SKIP returns from the test body, so without them the test
// counts as skipped rather than failed.
TEST_F(InstalledSessions, RealEntriesAmongBrokenOnes) {
    const fs::path sway = "/usr/share/wayland-sessions/sway.desktop";
    const fs::path dwm = "/usr/share/xsessions/dwm.desktop";
    for (const auto& file : {sway, dwm}) {
        if (!fs::is_regular_file(file)) GTEST_SKIP() << file << " is not installed (packages sway and dwm)";
    }
    fs::create_directories(root / "wayland");
    fs::create_directories(root / "x11");
    fs::copy_file(sway, root / "wayland/sway.desktop");
    fs::copy_file(dwm, root / "x11/dwm.desktop");

    // The entries below are dropped for different reasons: Hidden=True despite its capital T, a
    // missing Exec, bytes that are not UTF-8, a TryExec program that does not exist, a file name
    // without .desktop, and a directory that has the suffix. One that got through would push the
    // count past two.
    write("wayland/aaa-hidden.desktop", "[Desktop Entry]\nName=Hidden\nExec=hidden\nHidden=True\n");
    write("wayland/broken.desktop", "[Desktop Entry]\nName=Broken\n");
    write("wayland/latin1.desktop", "[Desktop Entry]\nName=D\xe9j\xe0\nExec=x\n");
    write("x11/absent.desktop", "[Desktop Entry]\nName=Absent\nExec=absent\nTryExec=/nonexistent/absent\n");
    write("x11/notes.txt", "[Desktop Entry]\nName=Notes\nExec=notes\n");
    fs::create_directories(root / "x11/folder.desktop");

    glimgate::config::Sessions config;
    config.wayland_dirs = {(root / "wayland").string()};
    config.xsessions_dirs = {(root / "x11").string()};
    const auto sessions = discover_sessions(config);

    // Asserted, not expected, because the lines below index the list. Wayland entries come before
    // X11 ones, so sway is 0 and dwm is 1 although "dwm" sorts first.
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_EQ(sessions[0].id, "sway");
    EXPECT_EQ(sessions[0].name, "Sway");
    EXPECT_EQ(sessions[0].cmd, std::vector<std::string>{"sway"});
    EXPECT_EQ(sessions[0].kind, SessionKind::Wayland);
    EXPECT_EQ(sessions[1].id, "dwm");
    EXPECT_EQ(sessions[1].name, "dwm");
    EXPECT_EQ(sessions[1].cmd, std::vector<std::string>{"dwm"});
    EXPECT_EQ(sessions[1].kind, SessionKind::X11);
    EXPECT_EQ(default_session_index(sessions, "dwm"), 1u);
}
