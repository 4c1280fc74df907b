/*
 * Gives each window its own CSS providers, built from the palette of the monitor it is on, and
 * keeps them current. attach_window connects the window's signals; realize, map and enter-monitor
 * find the connector name and pass it to apply_output_theme, which fills the window's registry
 * record and attaches the providers to its widgets. Later signals carry them to new widgets, and
 * changes in the themes directory reload matching windows in place. The signal handlers take their
 * own lease, so they must not fire while another operation holds one. The destroy handlers remove
 * the window's entries, which are keyed by raw pointer.
 */
#include "gtk_window.hpp"

#include "gtk_css.hpp"
#include "gtk_monitor.hpp"
#include "gtk_state.hpp"
#include "theme/gtk.hpp"
#include "theme/output.hpp"
#include "theme/paths.hpp"
#include "theme/stylesheet.hpp"

#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace theme::detail {
namespace {

// Marks a surface whose "enter-monitor" handler is connected. Kept on the
// surface itself so the mark dies with it and a new surface at the same
// address is never mistaken for a hooked one.
GQuark surface_hooked_quark() {
    static const GQuark quark = g_quark_from_static_string("theme-enter-monitor-hooked");
    return quark;
}

// Widgets created after the last walk get the providers at the window's next
// "map" or the next change of its direct children.
void apply_providers(GtkWidget* widget, GtkCssProvider* base, GtkCssProvider* extra) {
    add_to_widget(widget, base, window_base_priority);
    // At priorities 790 and 791, the extra rules win over the base rules where both set the same
    // property.
    if (extra != nullptr) add_to_widget(widget, extra, window_extra_priority);
    // A provider added to one widget's style context does not reach its children, so the walk
    // visits the whole tree.
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child != nullptr;
         child = gtk_widget_get_next_sibling(child)) {
        apply_providers(child, base, extra);
    }
}

Palette window_palette(const ThreadState& state, const std::string& output_name) {
    return state.windows.forced_palette ? *state.windows.forced_palette : output_palette(output_name);
}

void apply_record_providers(ThreadState& state, GtkWindow* window) {
    const auto found = state.windows.registry.find(window);
    if (found == state.windows.registry.end()) return;
    apply_providers(GTK_WIDGET(window), found->second.base.get(), found->second.extra.get());
}

void on_output_theme_changed(GFile* file, GFile* other_file) {
    auto path = local_path(file);
    if (!path) path = local_path(other_file);
    if (!path) return;
    if (const auto stem = output_theme_stem(*path)) {
        StateLease state;
        reload_output_theme(*state, *stem);
    }
}

// Connects at most once per window, as insert reports false for a pointer it already holds. The
// handler clears the entries so that a later window at the same address starts afresh.
void ensure_cleanup_hook(ThreadState& state, GtkWindow* window) {
    if (!state.windows.cleanup_hooked.insert(window).second) return;
    connect_signal<>(window, "destroy", [window] {
        StateLease state;
        state->windows.registry.erase(window);
        state->windows.cleanup_hooked.erase(window);
        state->windows.attached.erase(window);
    });
}

void ensure_map_hook(ThreadState& state, GtkWindow* window) {
    if (!state.windows.map_hooked.insert(window).second) return;
    connect_signal<>(window, "map", [window] {
        StateLease state;
        apply_record_providers(*state, window);
    });
    connect_signal<>(window, "destroy", [window] {
        StateLease state;
        state->windows.map_hooked.erase(window);
    });
}

void ensure_output_themes_monitor(ThreadState& state) {
    // A monitor that could not be opened leaves the slot null, so the next themed window tries
    // again.
    if (state.windows.output_themes_monitor) return;
    state.windows.output_themes_monitor = watch_directory(output_themes_dir(), on_output_theme_changed);
}

// The record owns the child list and the handler holds the window weakly; with a strong reference
// the record would keep its own window alive.
void observe_children(GtkWindow* window, WindowRecord& record) {
    record.children.reset(gtk_widget_observe_children(GTK_WIDGET(window)));
    auto weak_window = std::make_shared<WeakObject>(window);
    connect_signal<guint, guint, guint>(record.children.get(), "items-changed", [weak_window](guint, guint, guint) {
        const auto window = weak_window->lock<GtkWindow>();
        if (!window) return;
        // Declared after the window reference, the lease ends first, so if dropping that reference
        // destroys the window, the destroy handlers can take a lease of their own.
        StateLease state;
        apply_record_providers(*state, window.get());
    });
}

}  // namespace

// Finds or makes the window's record, then loads freshly built CSS into it. An existing record
// keeps its provider objects and has their text replaced, so widgets already carrying them pick up
// the new rules. The generator runs under the caller's lease and must not call anything that takes
// one.
void apply_output_theme(ThreadState& state, GtkWindow* window, const std::string& output_name,
                        const ExtraGenerator& generator, Unchanged unchanged) {
    if (unchanged == Unchanged::skip) {
        // Parsing both stylesheets again restyles every widget for identical rules.
        const auto found = state.windows.registry.find(window);
        // Generators compare by shared_ptr identity, so an equal function held by another pointer
        // counts as a change.
        if (found != state.windows.registry.end() && found->second.output_name == output_name
            && found->second.generator == generator)
            return;
    }
    const Palette palette = window_palette(state, output_name);
    const std::string base_css = resolve_palette_refs(base_stylesheet(palette), palette);
    std::optional<std::string> extra_css;
    if (generator) extra_css = resolve_palette_refs((*generator)(palette), palette);

    if (const auto found = state.windows.registry.find(window); found != state.windows.registry.end()) {
        WindowRecord& record = found->second;
        record.output_name = output_name;
        load_css(record.base.get(), base_css);
        record.generator = generator;
        if (record.extra) {
            // When there is no generator now, empty text switches off the old extra rules while
            // the provider stays attached for reuse.
            load_css(record.extra.get(), extra_css.value_or(std::string{}));
        } else if (extra_css) {
            record.extra = new_provider(*extra_css);
            add_to_widget(GTK_WIDGET(window), record.extra.get(), window_extra_priority);
        }
        apply_providers(GTK_WIDGET(window), record.base.get(), record.extra.get());
    } else {
        WindowRecord record;
        record.output_name = output_name;
        record.base = new_provider(base_css);
        record.generator = generator;
        add_to_widget(GTK_WIDGET(window), record.base.get(), window_base_priority);
        if (extra_css) {
            record.extra = new_provider(*extra_css);
            add_to_widget(GTK_WIDGET(window), record.extra.get(), window_extra_priority);
        }
        apply_providers(GTK_WIDGET(window), record.base.get(), record.extra.get());
        observe_children(window, record);
        state.windows.registry.emplace(window, std::move(record));
    }

    ensure_cleanup_hook(state, window);
    ensure_output_themes_monitor(state);
    ensure_map_hook(state, window);
}

// A window that is not yet realized has no surface, and nothing happens; the realize handler calls
// again once there is one. A monitor without a connector name also leaves the theme as it is.
void follow_window_output(ThreadState& state, GtkWindow* window, const ExtraGenerator& generator, Unchanged unchanged) {
    GtkNative* native = gtk_widget_get_native(GTK_WIDGET(window));
    GdkSurface* surface = native != nullptr ? gtk_native_get_surface(native) : nullptr;
    if (surface == nullptr) return;
    GdkMonitor* monitor = gdk_display_get_monitor_at_surface(gtk_widget_get_display(GTK_WIDGET(window)), surface);
    const char* connector = monitor != nullptr ? gdk_monitor_get_connector(monitor) : nullptr;
    if (connector == nullptr) return;
    apply_output_theme(state, window, connector, generator, unchanged);
}

void watch_surface_monitor(GtkWindow* window, const ExtraGenerator& generator) {
    GtkNative* native = gtk_widget_get_native(GTK_WIDGET(window));
    GdkSurface* surface = native != nullptr ? gtk_native_get_surface(native) : nullptr;
    if (surface == nullptr || g_object_get_qdata(G_OBJECT(surface), surface_hooked_quark()) != nullptr) return;
    // Any address other than null marks the surface as hooked.
    static char hooked = 0;
    g_object_set_qdata(G_OBJECT(surface), surface_hooked_quark(), &hooked);
    // The surface may outlive its window, so the window is held weakly.
    auto weak_window = std::make_shared<WeakObject>(window);
    connect_signal<GdkMonitor*>(surface, "enter-monitor", [weak_window, generator](GdkMonitor* monitor) {
        const char* connector = gdk_monitor_get_connector(monitor);
        if (connector == nullptr) return;
        const auto window = weak_window->lock<GtkWindow>();
        if (!window) return;
        StateLease state;
        apply_output_theme(*state, window.get(), connector, generator, Unchanged::skip);
    });
}

// Loads text into existing providers and adds or removes no record, so the loop over the registry
// stays valid. Names are compared in sanitized form, as the stem comes from a file name.
void reload_output_theme(ThreadState& state, std::string_view stem) {
    for (auto& [window, record] : state.windows.registry) {
        if (sanitize_output_name(record.output_name) != stem) continue;
        const Palette palette = window_palette(state, record.output_name);
        load_css(record.base.get(), resolve_palette_refs(base_stylesheet(palette), palette));
        if (record.generator && record.extra) {
            load_css(record.extra.get(), resolve_palette_refs((*record.generator)(palette), palette));
        }
    }
}

}  // namespace theme::detail

namespace theme {

// Themes the window at once if it already has a surface, and connects handlers for later changes.
// A repeated call themes it again but adds no second realize or map handler.
void attach_window(Gtk::Window& window, const std::shared_ptr<const WindowCssGenerator>& extra) {
    using namespace detail;
    StateLease state;
    GtkWindow* handle = window.gobj();
    follow_window_output(*state, handle, extra, Unchanged::reload);
    if (state->windows.attached.insert(handle).second) {
        // Handlers connected on the window itself only run while it lives, so
        // they need no reference to it; holding one would keep a destroyed window
        // alive and its "destroy" clean-up would never run.
        connect_signal<>(handle, "realize", [handle, extra] {
            StateLease state;
            follow_window_output(*state, handle, extra, Unchanged::skip);
            watch_surface_monitor(handle, extra);
        });
        connect_signal<>(handle, "map", [handle, extra] {
            StateLease state;
            follow_window_output(*state, handle, extra, Unchanged::skip);
        });
        // A window without a surface has not been through apply_output_theme, so the hook is
        // needed here to clear its attached entry.
        ensure_cleanup_hook(*state, handle);
    }
    // A realized window has already emitted realize, so its surface is hooked here instead.
    if (gtk_widget_get_realized(GTK_WIDGET(handle))) watch_surface_monitor(handle, extra);
}

// Sets one palette for all outputs, or with nullopt returns to the per-output ones, and re-themes
// the registered windows. They must be reloaded: their output name and generator are unchanged, so
// skip would return before the new palette was used.
void force_palette(std::optional<Palette> palette) {
    using namespace detail;
    StateLease state;
    state->windows.forced_palette = std::move(palette);
    // Copies: re-theming writes to the records these come from.
    std::vector<std::tuple<GtkWindow*, std::string, ExtraGenerator>> themed;
    for (const auto& [window, record] : state->windows.registry)
        themed.emplace_back(window, record.output_name, record.generator);
    for (const auto& [window, output_name, generator] : themed)
        apply_output_theme(*state, window, output_name, generator, Unchanged::reload);
}

}  // namespace theme
