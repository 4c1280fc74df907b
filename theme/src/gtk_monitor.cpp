/*
 * Opens directory monitors that pass the two files of each change to a handler, and turns such
 * files into local paths.
 */
#include "gtk_monitor.hpp"

#include <system_error>

namespace theme::detail {

ObjectRef<GFileMonitor> watch_directory(const std::filesystem::path& directory, FileEventHandler handler) {
    std::error_code ignored;
    std::filesystem::create_directories(directory, ignored);
    ObjectRef<GFile> file(g_file_new_for_path(directory.c_str()));
    GError* error = nullptr;
    // With moves watched, a rename inside the directory arrives as one event carrying both the old
    // and the new file.
    ObjectRef<GFileMonitor> monitor(g_file_monitor_directory(file.get(), G_FILE_MONITOR_WATCH_MOVES, nullptr, &error));
    g_clear_error(&error);
    if (!monitor) return monitor;
    connect_signal<GFile*, GFile*, GFileMonitorEvent>(
        monitor.get(), "changed",
        [handler = std::move(handler)](GFile* changed, GFile* other, GFileMonitorEvent) { handler(changed, other); });
    return monitor;
}

std::optional<std::filesystem::path> local_path(GFile* file) {
    if (file == nullptr) return std::nullopt;
    // The result is null for a file with no local path; otherwise the caller owns the string and
    // must free it.
    char* path = g_file_get_path(file);
    if (path == nullptr) return std::nullopt;
    std::filesystem::path result(path);
    g_free(path);
    return result;
}

}  // namespace theme::detail
