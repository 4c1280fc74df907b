#pragma once
// One process-wide logger, "glimgate", writing lines to standard output.
// GLIMGATE_LOG holds the filter; NO_COLOR (non-empty) turns colours off.
// GLib and GTK log records are forwarded into the same output.

namespace glimgate::logging {

// Aborts with "Unable to install global subscriber" if the logger cannot be set up.
void install_logging();

}  // namespace glimgate::logging
