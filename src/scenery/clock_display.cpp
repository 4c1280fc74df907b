/*
 * Fills the clock and date labels of the greeter's windows from one pair of patterns. add_labels
 * sets a new pair's text at once and stores references to both labels; show_time first drops pairs
 * that have left their window, then sets the text of the rest.
 */
#include "scenery/clock_display.hpp"

#include "component/widget_ref.hpp"
#include "scenery/cached_label.hpp"
#include "scenery/clock.hpp"

#include <algorithm>

namespace glimgate {

ClockDisplay::ClockDisplay(config::Clock patterns) : patterns_(std::move(patterns)) {}

ClockLabels ClockDisplay::add_labels() {
    auto* clock = Gtk::make_managed<CachedLabel>();
    clock->add_css_class("login-clock");
    auto* date = Gtk::make_managed<CachedLabel>();
    date->add_css_class("login-date");
    if (!patterns_.date_format.empty()) clock->set_margin_bottom(4);
    else date->set_visible(false);
    const Shown shown{strong_ref<Gtk::Label>(*clock), strong_ref<Gtk::Label>(*date)};
    show_time_on(shown);
    shown_on_.push_back(shown);
    return {clock, date};
}

// New labels must have a parent before this runs: a pair whose clock has none is dropped and keeps
// its first text.
void ClockDisplay::show_time() {
    // A label out of every window belonged to one that is gone.
    std::erase_if(shown_on_, [](const Shown& labels) { return labels.clock->get_parent() == nullptr; });
    for (const auto& labels : shown_on_) show_time_on(labels);
}

void ClockDisplay::show_time_on(const Shown& labels) const {
    labels.clock->set_text(format_now(patterns_.format));
    if (!patterns_.date_format.empty()) labels.date->set_text(format_now(patterns_.date_format));
}

}  // namespace glimgate
