#pragma once
// The process around the login screen: the GTK application, its one window, and
// the exit paths.

#include <gtkmm/application.h>

namespace glimgate {

// The process's GTK application, created on first use.
Glib::RefPtr<Gtk::Application> main_application();

// Runs the application until its window is gone; returns the exit status: 0, or 128 plus the
// signal that stopped it.
int run_application(int argc, char** argv);

// After SIGTERM, SIGINT or SIGHUP, once greetd's session has been asked to end: the application
// quits, waits a little for the worker to carry that out, and exits with 128 plus the signal.
void stop_after_signal(int signal);

// The login conversation worker has carried out everything it was asked and ended.
void note_worker_finished();

// After greetd accepted the session: quit and end the process at once with status 0.
[[noreturn]] void exit_after_session_started();

}  // namespace glimgate
