#pragma once
// The accessibility menu's toggles and what they turn on. Owned by the model (app.hpp); nothing
// else changes these widgets or calls the effects.

#include "login/accessibility.hpp"

#include <gtkmm/checkbutton.h>
#include <gtkmm/menubutton.h>

#include <functional>
#include <utility>
#include <vector>

namespace glimgate::login {

// Built by the view; no button and no toggles when the menu is turned off.
struct AccessibilityWidgets {
    Gtk::MenuButton* button = nullptr;
    std::vector<std::pair<AccessibilityOption, Gtk::CheckButton*>> toggles;
};

// What each choice does beyond the card, given by whoever built the screen. Each is called with
// the option's new state whenever it changes, and may be empty.
struct AccessibilityEffects {
    std::function<void(bool)> high_contrast;
    std::function<void(bool)> large_text;
    std::function<void(bool)> screen_reader;
};

class AccessibilityMenu {
public:
    // Turns on what `preset` holds at once.
    AccessibilityMenu(AccessibilityWidgets widgets, AccessibilityEffects effects, AccessibilityChoices preset,
                      bool screen_reader_installed);
    AccessibilityMenu(const AccessibilityMenu&) = delete;
    AccessibilityMenu& operator=(const AccessibilityMenu&) = delete;

    void choose(AccessibilityOption option, bool on);
    void flip_screen_reader();

    const AccessibilityChoices& choices() const { return choices_; }

private:
    void apply(const AccessibilityChoices& after);

    AccessibilityWidgets widgets_;
    AccessibilityEffects effects_;
    bool screen_reader_installed_;
    AccessibilityChoices choices_;
};

}  // namespace glimgate::login
