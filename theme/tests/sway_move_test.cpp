// Moving a window to another monitor, for real: a headless sway with two
// outputs, the window moved by sway's own command. Skipped where sway cannot run.

#include "run_until.hpp"
#include "scoped_environment.hpp"
#include "theme/detail/inspect.hpp"
#include "theme/gtk.hpp"
#include "theme/stylesheet.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/init.h>
#include <gtkmm/window.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

// run_command copies this whole environment for its child, while sway gets a short list of its own
// in start_compositor.
extern char** environ;

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The pid stays -1 until a process has been spawned, and the sockets stay empty until they are
// found. A reason to skip can be set while sway is running, so stopping it depends on the pid
// alone.
struct Compositor {
    pid_t pid = -1;
    fs::path wayland_socket;
    fs::path ipc_socket;
    std::string skip_reason;
};

Compositor compositor;
// Borrowed from main, whose local directory outlives the test run; it must be set before
// start_compositor uses it.
theme_test::TempDir* scratch = nullptr;

// Builds the null-ended pointer arrays that posix_spawnp needs. They point into the caller's
// strings, so both vectors must stay unchanged until the call returns. The caller has to wait for
// the returned pid; -1 means there is no child.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, bool quiet) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These actions take place in the child, so the test's own output stays visible.
    if (quiet) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

// Blocks until the command ends. A failed spawn, death by a signal and a nonzero exit code all
// give false. The environment is read at call time, so it includes what main has set.
bool run_command(const std::vector<std::string>& argv) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    const pid_t pid = spawn(argv, env, false);
    int status = 0;
    // The pid is tested first because waitpid(-1) would wait for any child and could reap the
    // compositor instead.
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// sway will not run as root; there it runs as "nobody".
void start_compositor() {
    if (access("/usr/bin/sway", X_OK) != 0) {
        compositor.skip_reason = "sway is not installed";
        return;
    }
    std::vector<std::string> argv;
    uid_t uid = getuid();
    gid_t gid = getgid();
    if (uid == 0) {
        const passwd* nobody = getpwnam("nobody");
        if (nobody == nullptr || access("/usr/bin/setpriv", X_OK) != 0) {
            compositor.skip_reason = "no unprivileged user to run sway as";
            return;
        }
        uid = nobody->pw_uid;
        gid = nobody->pw_gid;
        // setpriv changes the ids and then executes the rest of its arguments in the same process,
        // so the spawned pid becomes sway's. Without root this prefix stays empty.
        argv = {"setpriv", "--reuid=" + std::to_string(uid), "--regid=" + std::to_string(gid), "--clear-groups"};
    }
    const fs::path runtime = scratch->path() / "sway-runtime";
    const fs::path config = scratch->path() / "sway.conf";
    fs::create_directories(runtime);
    theme_test::write_file(config,
                           "output HEADLESS-1 resolution 800x600 position 0 0\n"
                           "output HEADLESS-2 resolution 800x600 position 800 0\n");
    // Execute permission without read lets the other user pass through the scratch directory to
    // the config and runtime directory, but not list it.
    fs::permissions(scratch->path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::permissions(config,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    // Without root this names the current user and group.
    if (chown(runtime.c_str(), uid, gid) != 0) {
        compositor.skip_reason = "cannot hand the runtime directory to the compositor's user";
        return;
    }
    // Runtime directories are expected to be accessible to their owner alone, so the mode is
    // narrowed once the owner is right.
    fs::permissions(runtime, fs::perms::owner_all);
    argv.insert(argv.end(), {"sway", "-c", config.string()});
    // This list is the whole environment sway gets, so no display settings leak in from the
    // session. It asks wlroots for two headless outputs, software rendering and no input devices.
    compositor.pid = spawn(argv,
                           {"PATH=/usr/bin:/bin", "XDG_RUNTIME_DIR=" + runtime.string(), "WLR_BACKENDS=headless",
                            "WLR_RENDERER=pixman", "WLR_HEADLESS_OUTPUTS=2", "WLR_LIBINPUT_NO_DEVICES=1"},
                           true);
    if (compositor.pid < 0) {
        compositor.skip_reason = "sway could not be started";
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
        // With an error code the iterator does not throw when the directory cannot be opened; the
        // loop then sees no entries and tries again.
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(runtime, ignored)) {
            const auto name = entry.path().filename().string();
            // The exact match leaves out the "wayland-1.lock" file beside the socket; the IPC
            // socket's name varies after its prefix.
            if (name == "wayland-1") compositor.wayland_socket = entry.path();
            if (name.starts_with("sway-ipc.")) compositor.ipc_socket = entry.path();
        }
        if (!compositor.wayland_socket.empty() && !compositor.ipc_socket.empty()) return;
        std::this_thread::sleep_for(50ms);
    }
    // The process may still be alive here; its pid stays recorded so that stop_compositor ends it.
    compositor.skip_reason = "sway did not come up";
}

// Does nothing without a spawned process, since kill treats zero and negative pids as groups of
// processes. Waiting reaps sway before main's temporary directory is removed.
void stop_compositor() {
    if (compositor.pid <= 0) return;
    kill(compositor.pid, SIGTERM);
    int status = 0;
    waitpid(compositor.pid, &status, 0);
    compositor.pid = -1;
}

// Loading the sheet into a provider and printing it gives GTK's own formatting, so it can be
// compared with a window's provider as text.
std::string resolved_base_with_accent(const std::string& accent) {
    theme::Palette palette = theme::builtin_palette();
    palette.accent = accent;
    auto provider = Gtk::CssProvider::create();
    provider->load_from_data(theme::resolve_palette_refs(theme::base_stylesheet(palette), palette));
    return std::string(provider->to_string());
}

// Waits for the output name and the full base sheet together, because the name alone would not
// show which palette was loaded.
bool themed_for(const Gtk::Window& window, const std::string& output, const std::string& accent) {
    const auto expected = resolved_base_with_accent(accent);
    return theme_test::run_until(
        [&] {
            const auto record = theme::detail::window_theme(window);
            return record && record->output_name == output && std::string(record->base->to_string()) == expected;
        },
        10s);
}

TEST(OutputMove, WindowTakesThePaletteOfTheOutputItMovesTo) {
    if (!compositor.skip_reason.empty()) GTEST_SKIP() << compositor.skip_reason;
    const fs::path palettes = scratch->path() / "theme-runtime/lumo/palettes";
    theme_test::write_file(palettes / "HEADLESS-1.json", R"({"color4": "#000080"})");
    theme_test::write_file(palettes / "HEADLESS-2.json", R"({"color4": "#ffffff"})");

    Gtk::Window window;
    window.set_title("theme-output-move");
    theme::attach_window(window);
    window.present();
    ASSERT_TRUE(themed_for(window, "HEADLESS-1", "#000080"));

    // Themed at realize already; sway knows the window once its first frame is committed.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    bool moved = false;
    // The command can fail until sway knows a window with this title, so it is repeated until it
    // succeeds or ten seconds pass.
    while (!moved && std::chrono::steady_clock::now() < deadline) {
        // The sleep and the command below block this thread, so pending GTK events are handled
        // first; otherwise the window's first frame might never be committed.
        theme_test::run_until([] { return !g_main_context_pending(nullptr); }, 10s);
        std::this_thread::sleep_for(50ms);
        moved = run_command({"swaymsg", "-q", "-s", compositor.ipc_socket.string(),
                             "[title=\"theme-output-move\"] move container to output HEADLESS-2"});
    }
    ASSERT_TRUE(moved);
    EXPECT_TRUE(themed_for(window, "HEADLESS-2", "#ffffff"));
}

}  // namespace

// The compositor and the environment must be ready before GTK opens its display. The tests run
// even after a failed start, so that they are reported as skipped.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    theme_test::TempDir dir;
    scratch = &dir;
    start_compositor();
    if (compositor.skip_reason.empty()) {
        ::setenv("WAYLAND_DISPLAY", compositor.wayland_socket.c_str(), 1);
        ::setenv("GDK_BACKEND", "wayland", 1);
        ::unsetenv("DISPLAY");
        ::setenv("XDG_RUNTIME_DIR", (dir.path() / "theme-runtime").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (dir.path() / "cache").c_str(), 1);
        // Reports failure instead of ending the program. No Gtk::Application is created here to
        // set up gtkmm, so that is done by hand.
        if (gtk_init_check()) {
            Gtk::init_gtkmm_internals();
        } else {
            compositor.skip_reason = "GTK cannot open the compositor's display";
        }
    }
    const int status = RUN_ALL_TESTS();
    stop_compositor();
    return status;
}
