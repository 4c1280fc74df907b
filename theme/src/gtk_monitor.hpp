#pragma once
// Directory monitors that survive a missing directory and report nothing.

#include "gtk_object.hpp"

#include <gio/gio.h>

#include <filesystem>
#include <functional>
#include <optional>

namespace theme::detail {

// Receives the event's file and other file (either may be null); the event type
// does not matter to the library.
using FileEventHandler = std::function<void(GFile* file, GFile* other_file)>;

// Creates the directory with its parents when missing, then watches it,
// renames included. Null when the monitor cannot be opened.
ObjectRef<GFileMonitor> watch_directory(const std::filesystem::path& directory, FileEventHandler handler);

std::optional<std::filesystem::path> local_path(GFile* file);

}  // namespace theme::detail
