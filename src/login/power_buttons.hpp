#pragma once
// The card's power buttons and their status line: which are offered, the press-twice step and
// logind's answer. Owned by the model (app.hpp); nothing else changes these widgets.

#include "power/confirmation.hpp"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <sigc++/connection.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace glimgate::login {

inline constexpr const char* power_armed_css_class = "armed";

// Built by the view, one button per configured action, all hidden until logind has answered.
struct PowerWidgets {
    Gtk::Box* row = nullptr;
    Gtk::Label* status = nullptr;
    std::vector<std::pair<config::PowerAction, Gtk::Button*>> buttons;
    // Shown in the row whatever logind offers, so the row stays with it.
    Gtk::Widget* beside = nullptr;
};

class PowerButtons {
public:
    // request asks logind for a confirmed action; its answer comes back through answered().
    PowerButtons(PowerWidgets widgets, power::Confirmation::Limits limits,
                 std::function<void(config::PowerAction)> request);
    ~PowerButtons();
    PowerButtons(const PowerButtons&) = delete;
    PowerButtons& operator=(const PowerButtons&) = delete;

    void offer(const std::vector<config::PowerAction>& actions);
    void press(config::PowerAction action);
    // Escape. True when it disarmed a button, so that the key does nothing else.
    bool cancel();
    void answered(config::PowerAction action, const std::optional<std::string>& failure);

    const PowerWidgets& widgets() const { return widgets_; }

private:
    Gtk::Button* button(config::PowerAction action) const;
    void show_armed();
    void set_status(const std::string& text, bool error);
    void set_sensitive(bool sensitive);

    PowerWidgets widgets_;
    power::Confirmation confirmation_;
    std::function<void(config::PowerAction)> request_;
    sigc::connection lapse_timer_;
    bool going_down_ = false;  // logind accepted a power-off or restart
};

}  // namespace glimgate::login
