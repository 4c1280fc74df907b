#pragma once
// Ownership and signal plumbing for the GObjects the theme library keeps.

#include <glib-object.h>

#include <memory>
#include <utility>

namespace theme::detail {

struct ObjectUnref {
    void operator()(gpointer object) const noexcept { g_object_unref(object); }
};

// One strong reference to a GObject: the theme library's one holder of them. The library drives
// GTK through its C API, so what it keeps are plain C objects, which Glib::RefPtr cannot hold;
// Glib::RefPtr holds gtkmm's objects everywhere else, and `shared()` (gtk_inspect.cpp) hands one
// of these out as such.
template <typename T>
using ObjectRef = std::unique_ptr<T, ObjectUnref>;

// A reference that does not keep the object alive.
class WeakObject {
public:
    explicit WeakObject(gpointer object) { g_weak_ref_init(&ref_, object); }
    ~WeakObject() { g_weak_ref_clear(&ref_); }
    WeakObject(const WeakObject&) = delete;
    WeakObject& operator=(const WeakObject&) = delete;

    // A strong reference while the object lives, else null.
    template <typename T>
    ObjectRef<T> lock() const {
        return ObjectRef<T>(static_cast<T*>(g_weak_ref_get(&ref_)));
    }

private:
    mutable GWeakRef ref_;
};

// Connects a callable to a GObject signal whose C handler takes the emitter,
// then Args..., then the user data. The callable lives as long as the connection.
template <typename... Args, typename Handler>
gulong connect_signal(gpointer instance, const char* signal, Handler handler) {
    auto stored = std::make_unique<Handler>(std::move(handler));
    void (*call)(gpointer, Args..., gpointer) = [](gpointer, Args... args, gpointer data) noexcept {
        (*static_cast<Handler*>(data))(args...);
    };
    GClosureNotify release = [](gpointer data, GClosure*) noexcept {
        std::unique_ptr<Handler> owned(static_cast<Handler*>(data));
    };
    return g_signal_connect_data(instance, signal, reinterpret_cast<GCallback>(call), stored.release(), release,
                                 GConnectFlags{});
}

}  // namespace theme::detail
