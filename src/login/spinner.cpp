#include "login/spinner.hpp"

#include <glibmm/main.h>
#include <gtkmm/settings.h>
#include <sigc++/adaptors/track_obj.h>

#include <memory>

namespace glimgate::login {

std::string turn_css_class(int step) { return "turn-" + std::to_string(step); }

namespace {

class Turning {
public:
    Turning(Gtk::Box& ring, SpinnerTiming timing) : ring_(ring), timing_(timing) {}

    // Starts or stops the timer as the ring's class and the animation setting say.
    void follow() {
        const bool wanted = ring_.has_css_class(spinning_css_class)
                            && ring_.get_settings()->property_gtk_enable_animations().get_value();
        if (wanted == timer_.connected()) return;
        if (wanted) {
            timer_ = Glib::signal_timeout().connect(sigc::track_obj([this] { return advance(); }, ring_),
                                                    static_cast<unsigned>(timing_.step.count()));
            return;
        }
        timer_.disconnect();
        set_step(0);
    }

private:
    bool advance() {
        set_step((step_ + 1) % timing_.steps);
        return true;
    }

    void set_step(int step) {
        if (step == step_) return;
        const int previous = step_;
        step_ = step;  // first: the class change below calls follow() again
        if (previous != 0) ring_.remove_css_class(turn_css_class(previous));
        if (step != 0) ring_.add_css_class(turn_css_class(step));
    }

    Gtk::Box& ring_;
    SpinnerTiming timing_;
    sigc::connection timer_;
    int step_ = 0;
};

}  // namespace

Gtk::Box* make_spinner(const std::string& accessible_label, SpinnerTiming timing) {
    auto* ring = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 0);
    ring->add_css_class("login-spinner");
    gtk_accessible_update_property(GTK_ACCESSIBLE(ring->gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                   accessible_label.c_str(), -1);
    auto turning = std::make_shared<Turning>(*ring, timing);
    ring->property_css_classes().signal_changed().connect([turning] { turning->follow(); });
    ring->get_settings()->property_gtk_enable_animations().signal_changed().connect(
        sigc::track_obj([turning] { turning->follow(); }, *ring));
    return ring;
}

}  // namespace glimgate::login
