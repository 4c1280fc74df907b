#pragma once
// The login window on its monitor and a backdrop window (wallpaper, veil, optionally the
// clock) on each other monitor, kept so as monitors come and go. GTK thread only.

#include "config/config.hpp"
#include "scenery/clock_display.hpp"
#include "scenery/wallpaper.hpp"

#include <gdkmm/monitor.h>
#include <giomm/listmodel.h>
#include <gtkmm/window.h>
#include <sigc++/connection.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace glimgate {

struct MonitorLayoutSettings {
    config::Monitors monitors;
    config::Background background;
    std::shared_ptr<ClockDisplay> clock;  // shown on the backdrops when the settings ask for it; may be null
    std::function<void(Gtk::Window&)> theme_backdrop;  // may be empty
    // What the login window centres (the clock and the card): moved onto the card's monitor when the
    // compositor stretches the window over all monitors. May be null.
    Gtk::Widget* login_content = nullptr;
};

class MonitorLayout {
public:
    MonitorLayout(Gtk::Window& login_window, MonitorLayoutSettings settings, PendingWallpaper wallpaper);
    ~MonitorLayout();
    MonitorLayout(const MonitorLayout&) = delete;
    MonitorLayout& operator=(const MonitorLayout&) = delete;

private:
    struct Backdrop {
        Glib::RefPtr<Gdk::Monitor> monitor;
        std::unique_ptr<Gtk::Window> window;
    };

    void arrange();
    void watch_connectors(const std::vector<Glib::RefPtr<Gdk::Monitor>>& monitors);
    void watch_login_surface();
    Backdrop make_backdrop(const Glib::RefPtr<Gdk::Monitor>& monitor) const;
    void follow_login_size(int width, int height);
    void put_content_on(const std::vector<Glib::RefPtr<Gdk::Monitor>>& monitors, std::optional<std::size_t> card);

    Gtk::Window& login_window_;
    MonitorLayoutSettings settings_;
    PendingWallpaper wallpaper_;
    Glib::RefPtr<Gio::ListModel> monitors_;
    Glib::RefPtr<Gdk::Monitor> login_placed_on_;  // where the greeter put the login window
    // Where the compositor shows it, in the order it entered them.
    std::vector<Glib::RefPtr<Gdk::Monitor>> login_shown_on_;
    std::vector<Backdrop> backdrops_;
    // The compositor lays the login window over every monitor; backdrops would only hide it.
    bool login_spans_monitors_ = false;
    // A monitor may be listed before its connector name is known.
    std::vector<std::pair<Glib::RefPtr<Gdk::Monitor>, sigc::connection>> named_later_;
    std::vector<sigc::connection> connections_;
};

// Keeps a layout until the login window is destroyed.
void keep_monitor_layout(Gtk::Window& login_window, MonitorLayoutSettings settings, PendingWallpaper wallpaper);

}  // namespace glimgate
