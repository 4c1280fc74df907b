#pragma once
// The process around the login screen: the GTK application, its one window, and
// the exit paths.

#include <gtkmm/application.h>

namespace glimgate {

// The process's GTK application, created on first use.
Glib::RefPtr<Gtk::Application> main_application();

// Runs the application until its window is gone; returns the exit status (always 0).
int run_application(int argc, char** argv);

// After greetd accepted the session: quit and end the process at once with status 0.
[[noreturn]] void exit_after_session_started();

}  // namespace glimgate
