/*
 * Runs the press-twice step of the power buttons and their status line. A first press arms a
 * button, shows its prompt and starts a timer; a confirming press calls request_, and the reply
 * comes back through answered(). Escape or the timer disarms the button. confirmation_ holds the
 * state, and show_armed() redraws the buttons from it whenever the armed action may have changed.
 */
#include "login/power_buttons.hpp"

#include "power/outcome.hpp"

#include <glibmm/main.h>
#include <gtk/gtk.h>

#include <algorithm>

namespace glimgate::login {

PowerButtons::PowerButtons(PowerWidgets widgets, power::Confirmation::Limits limits,
                           std::function<void(config::PowerAction)> request)
    : widgets_(std::move(widgets)), confirmation_(limits), request_(std::move(request)) {}

// The timer's callback holds this, so it must not outlive the object.
PowerButtons::~PowerButtons() { lapse_timer_.disconnect(); }

void PowerButtons::offer(const std::vector<config::PowerAction>& actions) {
    bool any = false;
    for (const auto& [action, widget] : widgets_.buttons) {
        const bool offered = std::find(actions.begin(), actions.end(), action) != actions.end();
        widget->set_visible(offered);
        any = any || offered;
    }
    if (widgets_.row) widgets_.row->set_visible(any || widgets_.beside != nullptr);
}

void PowerButtons::press(config::PowerAction action) {
    const auto* pressed = button(action);
    // A button that cannot be clicked cannot be activated from the keyboard or by assistive tools either.
    if (!pressed || !pressed->get_visible() || !pressed->get_sensitive() || going_down_) return;
    switch (confirmation_.press(action, power::Confirmation::Clock::now())) {
        case power::Confirmation::Step::Ignored: return;
        case power::Confirmation::Step::Armed: return show_armed();
        case power::Confirmation::Step::Confirmed: break;
    }
    // The timer must not cancel or clear anything once the press is confirmed.
    lapse_timer_.disconnect();
    // Comes before the progress text, since show_armed() can write the status line itself.
    show_armed();
    set_status(std::string(power::progress_text(action)), false);
    // The pressed button keeps the focus (further presses are ignored until logind answers);
    // an insensitive one would leave no widget focused.
    for (const auto& [known, widget] : widgets_.buttons) widget->set_sensitive(known == action);
    // Called last, so that an answer given from within the call finds the progress text and the
    // insensitive buttons in place and can replace them.
    if (request_) request_(action);
}

bool PowerButtons::cancel() {
    if (!confirmation_.cancel()) return false;
    lapse_timer_.disconnect();
    show_armed();
    set_status("", false);
    return true;
}

void PowerButtons::answered(config::PowerAction action, const std::optional<std::string>& failure) {
    // A reply about another action than the requested one changes neither the status nor the
    // buttons.
    if (confirmation_.requested() != action) return;
    confirmation_.finish();
    if (failure) {
        set_status(*failure, true);
        set_sensitive(true);
    } else if (action == config::PowerAction::Suspend) {
        // Back from suspend: the screen is as before.
        set_status("", false);
        set_sensitive(true);
    } else {
        // Accepted power-off and restart keep their progress text while the machine goes down, and
        // the pressed button, still focused, does nothing more.
        going_down_ = true;
    }
}

Gtk::Button* PowerButtons::button(config::PowerAction action) const {
    for (const auto& [known, widget] : widgets_.buttons)
        if (known == action) return widget;
    return nullptr;
}

void PowerButtons::show_armed() {
    const auto armed = confirmation_.armed();
    for (const auto& [action, widget] : widgets_.buttons) {
        auto* accessible = GTK_ACCESSIBLE(widget->gobj());
        // An empty armed value equals no action, so with nothing armed each button loses its mark
        // and description.
        if (armed == action) {
            const std::string prompt(power::confirm_prompt(action));
            widget->add_css_class(power_armed_css_class);
            gtk_accessible_update_property(accessible, GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, prompt.c_str(), -1);
        } else {
            widget->remove_css_class(power_armed_css_class);
            gtk_accessible_reset_property(accessible, GTK_ACCESSIBLE_PROPERTY_DESCRIPTION);
        }
    }
    if (!armed) return;
    set_status(std::string(power::confirm_prompt(*armed)), false);
    // Arming again replaces the running timer, so an earlier deadline cannot disarm the new
    // choice.
    lapse_timer_.disconnect();
    const auto deadline = confirmation_.deadline();
    // Rounded up so that the timer does not fire ahead of the deadline: 1200.3 ms left becomes
    // 1201. A deadline already past is raised to 0 below, as a negative count would become a huge
    // unsigned delay.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - power::Confirmation::Clock::now());
    lapse_timer_ = Glib::signal_timeout().connect(
        [this] {
            lapse_timer_.disconnect();
            // With nothing armed, show_armed() returns before it reaches the status line, so the
            // prompt is cleared separately.
            if (confirmation_.cancel()) {
                show_armed();
                set_status("", false);
            }
            return false;
        },
        static_cast<unsigned>(std::max<std::chrono::milliseconds::rep>(left.count(), 0)));
}

void PowerButtons::set_status(const std::string& text, bool error) {
    if (!widgets_.status) return;
    widgets_.status->set_text(text);
    // An empty text hides the line, which is how the callers clear it.
    widgets_.status->set_visible(!text.empty());
    if (error) widgets_.status->add_css_class("error");
    else widgets_.status->remove_css_class("error");
}

void PowerButtons::set_sensitive(bool sensitive) {
    for (const auto& [action, widget] : widgets_.buttons) widget->set_sensitive(sensitive);
}

}  // namespace glimgate::login
