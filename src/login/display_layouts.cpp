/*
 * Tries the Wayland keymap first and turns to the X server only when there is none and the display
 * is an X11 one. A null display or another backend gives an empty list.
 */
#include "login/display_layouts.hpp"

#include <X11/XKBlib.h>
#include <gdk/wayland/gdkwayland.h>
#include <gdk/x11/gdkx.h>
#include <xkbcommon/xkbcommon.h>

#include <memory>

namespace glimgate::login {

namespace {

// GDK keeps ownership of the returned keymap, so callers must not unref it. A seat or keyboard
// that is still missing gives null, just as a display of another kind does.
xkb_keymap* wayland_keymap(GdkDisplay* display) {
    if (!GDK_IS_WAYLAND_DISPLAY(display)) return nullptr;
    GdkSeat* seat = gdk_display_get_default_seat(display);
    GdkDevice* keyboard = seat != nullptr ? gdk_seat_get_keyboard(seat) : nullptr;
    return keyboard != nullptr ? gdk_wayland_device_get_xkb_keymap(keyboard) : nullptr;
}

std::vector<std::string> wayland_layouts(xkb_keymap* keymap) {
    std::vector<std::string> layouts;
    for (xkb_layout_index_t i = 0; i < xkb_keymap_num_layouts(keymap); ++i) {
        const char* name = xkb_keymap_layout_get_name(keymap, i);
        // A nameless layout is kept as an empty string, so positions in the list stay equal to
        // group indexes.
        layouts.emplace_back(name != nullptr ? name : "");
    }
    return layouts;
}

// The X server's group names, up to the last one named. An X error here (a server without XKB)
// only means no names: GDK would end the process on it.
std::vector<std::string> x11_layouts(GdkDisplay* display) {
    Display* x_display = gdk_x11_display_get_xdisplay(display);
    // With True as the last argument XkbFreeKeyboard releases every component and the description
    // itself, including the names read below, whatever the mask says.
    const std::unique_ptr<XkbDescRec, void (*)(XkbDescPtr)> keyboard(
        XkbAllocKeyboard(), [](XkbDescPtr description) { XkbFreeKeyboard(description, 0, True); });
    if (!keyboard) return {};
    keyboard->device_spec = XkbUseCoreKbd;
    gdk_x11_display_error_trap_push(display);
    const Status read = XkbGetNames(x_display, XkbGroupNamesMask, keyboard.get());
    std::vector<std::string> layouts;
    if (read == Success && keyboard->names != nullptr) {
        for (const Atom group : keyboard->names->groups) {
            if (group == None) break;
            const std::unique_ptr<char, int (*)(void*)> name(XGetAtomName(x_display, group), XFree);
            layouts.emplace_back(name ? name.get() : "");
        }
    }
    // The pop also catches errors from the XGetAtomName calls, and one error discards the names
    // gathered so far.
    if (gdk_x11_display_error_trap_pop(display) != 0) return {};
    return layouts;
}

}  // namespace

std::vector<std::string> display_layouts(GdkDisplay* display) {
    if (display == nullptr) return {};
    if (auto* keymap = wayland_keymap(display)) return wayland_layouts(keymap);
    if (GDK_IS_X11_DISPLAY(display)) return x11_layouts(display);
    return {};
}

const void* display_keymap(GdkDisplay* display) { return display ? wayland_keymap(display) : nullptr; }

}  // namespace glimgate::login
