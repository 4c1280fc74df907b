#pragma once
// The card's sign that greetd is at work: a ring turned a step at a time by a timer while it has
// the class "spinning". A CSS animation would have GTK restyle and redraw it at the display's frame
// rate, a tenth of a core for a motion a person reads from a few steps a second.

#include <gtkmm/box.h>

#include <chrono>
#include <string>

namespace glimgate::login {

inline constexpr const char* spinning_css_class = "spinning";

struct SpinnerTiming {
    std::chrono::milliseconds step{150};
    int steps = 8;  // one turn; the stylesheet has a "turn-N" rule for each step but the first
};

// "turn-3": the class that turns the ring to its fourth step; the first step has none.
std::string turn_css_class(int step);

// Still when GTK's animations are off (reduced motion), and follows that setting while it turns.
Gtk::Box* make_spinner(const std::string& accessible_label, SpinnerTiming timing = {});

}  // namespace glimgate::login
