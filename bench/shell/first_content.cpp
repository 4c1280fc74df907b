// Watches an X display for the first top-level window that shows more than one
// colour and prints when that happened, from the server's own damage time stamps
// (milliseconds of CLOCK_MONOTONIC on Xorg and Xvfb), so the figure does not
// depend on how quickly this program gets to look.
//
// Prints "ready" once it watches, then "first content <ms> <width>x<height>" and
// exits. Usage: first_content <title>   (the window's name, e.g. glimgate)

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

bool titled(Display* display, Window window, const std::string& title) {
    char* name = nullptr;
    if (XFetchName(display, window, &name) == 0 || name == nullptr) return false;
    const bool same = title == name;
    XFree(name);
    return same;
}

// Only the window's own pixels count: the root around it is another colour.
bool shows_more_than_one_colour(Display* display, Window window) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0 || attributes.map_state != IsViewable) return false;
    const auto destroy = [](XImage* image) { XDestroyImage(image); };
    std::unique_ptr<XImage, decltype(destroy)> image(
        XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap), destroy);
    if (!image) return false;
    const unsigned long first = XGetPixel(image.get(), 0, 0);
    for (int y = 0; y < image->height; y += 1) {
        for (int x = 0; x < image->width; x += 1) {
            if (XGetPixel(image.get(), x, y) != first) return true;
        }
    }
    return false;
}

int ignore_errors(Display*, XErrorEvent*) { return 0; }  // windows may vanish while being looked at

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: first_content <window title>\n", stderr);
        return 2;
    }
    const std::string title = argv[1];
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fputs("first_content: cannot open the display\n", stderr);
        return 1;
    }
    XSetErrorHandler(ignore_errors);
    int damage_event = 0;
    int damage_error = 0;
    if (!XDamageQueryExtension(display, &damage_event, &damage_error)) {
        std::fputs("first_content: the display has no DAMAGE extension\n", stderr);
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);
    std::puts("ready");
    std::fflush(stdout);

    // Damage is watched from the moment a window exists, so no early frame is missed;
    // the title is only looked at when something was drawn.
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == CreateNotify && event.xcreatewindow.parent == root) {
            XDamageCreate(display, event.xcreatewindow.window, XDamageReportNonEmpty);
        } else if (event.type == damage_event + XDamageNotify) {
            auto* notify = reinterpret_cast<XDamageNotifyEvent*>(&event);
            const Window window = notify->drawable;
            const Damage damage = notify->damage;
            Time stamp = notify->timestamp;
            // Every damage already queued belongs to what is on screen now.
            while (XCheckTypedWindowEvent(display, window, damage_event + XDamageNotify, &event)) {
                stamp = reinterpret_cast<XDamageNotifyEvent*>(&event)->timestamp;
            }
            XDamageSubtract(display, damage, None, None);
            if (titled(display, window, title) && shows_more_than_one_colour(display, window)) {
                XWindowAttributes attributes{};
                XGetWindowAttributes(display, window, &attributes);
                std::printf("first content %lu %dx%d\n", static_cast<unsigned long>(stamp), attributes.width,
                            attributes.height);
                std::fflush(stdout);
                return 0;
            }
        }
    }
}
