#pragma once
// The monitors a display lists, each held by a reference of its own. GTK thread only.

#include "scenery/wallpaper_geometry.hpp"

#include <gdkmm/display.h>
#include <gdkmm/monitor.h>
#include <giomm/listmodel.h>

#include <string>
#include <vector>

namespace glimgate {

std::vector<Glib::RefPtr<Gdk::Monitor>> monitors_in(const Glib::RefPtr<Gio::ListModel>& list);
std::vector<Glib::RefPtr<Gdk::Monitor>> display_monitors(const Glib::RefPtr<Gdk::Display>& display);

// The output's connector name ("DP-1"), empty while the compositor has not told it.
std::string connector_of(const Glib::RefPtr<Gdk::Monitor>& monitor);

// The largest monitor of the default display in device pixels; empty when unknown.
PixelSize largest_monitor_pixels();

}  // namespace glimgate
