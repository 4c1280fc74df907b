/*
 * Starts and stops one child process through GLib: run handles both requests, and the destructor
 * shares stop with it. child_ is the state between them, and it may still refer to a process that
 * has already exited.
 */
#include "shell/screen_reader_process.hpp"

#include <spdlog/spdlog.h>
#include <sys/prctl.h>

#include <csignal>
#include <utility>

namespace glimgate {

namespace {

// Should the greeter be killed outright, the screen reader must not outlive it on the login screen.
void end_with_parent(gpointer) { ::prctl(PR_SET_PDEATHSIG, SIGTERM); }

}  // namespace

ScreenReaderProcess::ScreenReaderProcess(std::string program) : program_(std::move(program)) {}

ScreenReaderProcess::~ScreenReaderProcess() { stop(); }

void ScreenReaderProcess::run(bool on) {
    if (!on) return stop();
    // The identifier turns null once the process has exited, so a reader that quit by itself is
    // started again here.
    if (child_ && g_subprocess_get_identifier(child_.get()) != nullptr) return;
    std::unique_ptr<GSubprocessLauncher, void (*)(gpointer)> launcher(
        g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_NONE), g_object_unref);
    // The setup function runs in the forked child before exec, and the death signal it sets
    // survives the exec.
    g_subprocess_launcher_set_child_setup(launcher.get(), end_with_parent, nullptr, nullptr);
    // The whole of program_ is one executable name; it is not split at spaces into arguments.
    const char* argv[] = {program_.c_str(), nullptr};
    GError* error = nullptr;
    child_.reset(g_subprocess_launcher_spawnv(launcher.get(), argv, &error));
    if (!child_) {
        spdlog::warn("cannot start the screen reader {}: {}", program_, error ? error->message : "unknown error");
        g_clear_error(&error);
        return;
    }
    spdlog::info("started the screen reader {}", program_);
}

void ScreenReaderProcess::stop() {
    if (!child_) return;
    // GLib reaps it once it has gone.
    g_subprocess_send_signal(child_.get(), SIGTERM);
    child_.reset();
    spdlog::info("stopped the screen reader");
}

}  // namespace glimgate
