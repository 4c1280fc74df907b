#pragma once
// The greeter's settings, with their defaults. Built once at start-up and never changed.

#include "config/accessibility.hpp"
#include "config/caps_lock.hpp"
#include "config/keyboard.hpp"
#include "config/monitors.hpp"
#include "config/power.hpp"
#include "config/remember.hpp"

#include <string>
#include <vector>

namespace glimgate::config {

enum class BackgroundMode { Color, Image };

struct Background {
    BackgroundMode mode = BackgroundMode::Color;
    std::string path;
    bool blur = false;
    bool ken_burns = false;
};

struct Clock {
    std::string format = "%H:%M";
    std::string date_format = "%A \u00B7 %b %d";
};

struct Font {
    std::string family = "Varela Round";
};

struct Sessions {
    std::vector<std::string> wayland_dirs{"/usr/share/wayland-sessions"};
    std::vector<std::string> xsessions_dirs{"/usr/share/xsessions"};
    std::string default_id = "orv";  // TOML key "default"
    // Put before an X11 entry's command so that an X server runs it; empty starts the command as it is.
    std::vector<std::string> x11_starter{"startx", "/usr/bin/env"};
    // NAME=value entries every session gets after its own three.
    std::vector<std::string> environment;
    // The session list ends with "Command…": a typed command starts the session instead.
    bool command_entry = false;
};

struct User {
    std::string name;
    bool prompt = false;
    std::vector<std::string> hidden;  // account names left out of the list
    bool other = false;               // the account list ends with "Other…", where a name is typed
};

// An optional welcome at the top of the card.
struct Greeting {
    std::string text;  // shown as written
    std::string file;  // read when `text` is empty, e.g. "/etc/issue", with getty's escapes filled in
};

struct Config {
    Background background;
    Clock clock;
    Font font;
    Sessions sessions;
    User user;
    Power power;
    Remember remember;
    CapsLock caps_lock;
    Keyboard keyboard;
    Monitors monitors;
    Greeting greeting;
    Accessibility accessibility;
};

}  // namespace glimgate::config
