#pragma once
// The card's sign that greetd is at work: a styled ring turned a step at a time by a timer while it
// has the class "spinning". A CSS animation would have GTK restyle and redraw it at the display's
// frame rate, a tenth of a core for a motion a person reads from a few steps a second; and a class
// per step still restyles the ring and lays out its row on every step. The frame around the ring
// instead draws the ring's unchanged picture turned, so a step costs one small redraw.

#include <gtkmm/box.h>

#include <chrono>
#include <string>

namespace glimgate::login {

inline constexpr const char* spinning_css_class = "spinning";

struct SpinnerTiming {
    std::chrono::milliseconds step{150};
    int steps = 8;  // one turn
};

struct Spinner {
    Gtk::Widget* frame = nullptr;  // what the card lays out
    Gtk::Box* ring = nullptr;      // "login-spinner"; given "spinning", it turns
};

// Still when GTK's animations are off (reduced motion), and follows that setting while it turns.
Spinner make_spinner(const std::string& accessible_label, SpinnerTiming timing = {});

// The step, 0 to steps - 1, at which `frame` (a spinner's) draws its ring; 0 is upright.
int drawn_step(const Gtk::Widget& frame);

}  // namespace glimgate::login
