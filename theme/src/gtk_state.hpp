#pragma once
// The theme library's per-thread state and the guard against re-entrant use.

#include "gtk_object.hpp"
#include "theme/detail/inspect.hpp"
#include "theme/gtk.hpp"

#include <gtk/gtk.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace theme::detail {

// For programming errors only: prints the message and aborts.
[[noreturn]] void stop_program(std::string_view message);

using ExtraGenerator = std::shared_ptr<const WindowCssGenerator>;

struct WindowRecord {
    std::string output_name;
    ObjectRef<GtkCssProvider> base;
    ObjectRef<GtkCssProvider> extra;
    ExtraGenerator generator;
    // Kept so that "items-changed" goes on firing for the window's children.
    ObjectRef<GListModel> children;
};

struct DisplayState {
    std::array<ObjectRef<GtkCssProvider>, 3> providers;
    AppCssGenerator app_generator;
    ObjectRef<GFileMonitor> theme_reload_monitor;
    ObjectRef<GFileMonitor> app_reload_monitor;

    ObjectRef<GtkCssProvider>& provider(ProviderSlot slot) { return providers.at(static_cast<std::size_t>(slot)); }
};

struct WindowState {
    std::unordered_map<GtkWindow*, WindowRecord> registry;
    // Windows whose handlers are connected, so each is connected once.
    std::unordered_set<GtkWindow*> attached;
    std::unordered_set<GtkWindow*> cleanup_hooked;
    std::unordered_set<GtkWindow*> map_hooked;
    ObjectRef<GFileMonitor> output_themes_monitor;
    // Stands in for every output's palette while set.
    std::optional<Palette> forced_palette;
};

struct ThreadState {
    DisplayState display;
    WindowState windows;
};

// Exclusive use of this thread's state for one library operation. A second
// lease while one is held means a generator or handler called back into the
// library, which would otherwise change the state under the first operation.
class StateLease {
public:
    StateLease();
    ~StateLease();
    StateLease(const StateLease&) = delete;
    StateLease& operator=(const StateLease&) = delete;

    ThreadState& operator*() const { return state_; }
    ThreadState* operator->() const { return &state_; }

private:
    ThreadState& state_;
};

}  // namespace theme::detail
