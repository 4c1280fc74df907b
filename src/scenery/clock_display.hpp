#pragma once
// The one clock of the greeter: the time and date line on every window that shows them.
// Each window asks it for its labels; each tick re-formats all of them. GTK thread only.

#include "config/config.hpp"

#include <glibmm/refptr.h>
#include <gtkmm/label.h>

#include <cstddef>
#include <vector>

namespace glimgate {

struct ClockLabels {
    Gtk::Label* clock;
    Gtk::Label* date;  // hidden for good when the date pattern is empty
};

class ClockDisplay {
public:
    explicit ClockDisplay(config::Clock patterns);

    // Two new labels for one window, already showing the time, kept up to date while that
    // window shows them.
    ClockLabels add_labels();

    // Sets every window's labels to the current local time.
    void show_time();

    // How many windows' labels it keeps; a window's are let go at the first tick after it is gone.
    std::size_t windows() const { return shown_on_.size(); }

private:
    struct Shown {
        Glib::RefPtr<Gtk::Label> clock;
        Glib::RefPtr<Gtk::Label> date;
    };
    void show_time_on(const Shown& labels) const;

    config::Clock patterns_;
    std::vector<Shown> shown_on_;
};

}  // namespace glimgate
