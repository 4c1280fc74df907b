/*
 * Builds the card's spinner from two nested boxes and the object that times them. Adding or
 * removing the ring's spinning class, or switching GTK's animation setting, calls follow(), which
 * starts or stops one timer. Each tick stores a new step in the frame, and the frame's next
 * snapshot draws the ring turned by that step. Nothing moves at construction: the ring waits for
 * its class to change.
 */
#include "login/spinner.hpp"

#include <glibmm/main.h>
#include <gtkmm/settings.h>
#include <gtkmm/snapshot.h>
#include <sigc++/adaptors/track_obj.h>

#include <memory>

namespace glimgate::login {

namespace {

class TurningFrame : public Gtk::Box {
public:
    explicit TurningFrame(int steps) : steps_(steps) {}

    int step() const { return step_; }

    void set_step(int step) {
        if (step == step_) return;
        step_ = step;
        queue_draw();
    }

protected:
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override {
        auto* ring = get_first_child();
        if (!ring) return;
        graphene_rect_t bounds;
        // Upright needs no transform, and a ring whose bounds cannot be computed is drawn
        // unturned.
        if (step_ == 0 || !gtk_widget_compute_bounds(ring->gobj(), GTK_WIDGET(gobj()), &bounds)) {
            snapshot_child(*ring, snapshot);
            return;
        }
        graphene_point_t centre;
        graphene_rect_get_center(&bounds, &centre);
        // Moving the centre to the origin and back makes the ring turn in place rather than about
        // the frame's corner. Step 3 of 8 gives 135 degrees.
        graphene_point_t back{-centre.x, -centre.y};
        snapshot->save();
        gtk_snapshot_translate(snapshot->gobj(), &centre);
        snapshot->rotate(360.0F * static_cast<float>(step_) / static_cast<float>(steps_));
        gtk_snapshot_translate(snapshot->gobj(), &back);
        snapshot_child(*ring, snapshot);
        snapshot->restore();
    }

private:
    int steps_;
    int step_ = 0;
};

class Turning {
public:
    Turning(TurningFrame& frame, Gtk::Box& ring, SpinnerTiming timing) : frame_(frame), ring_(ring), timing_(timing) {}

    // Starts or stops the timer as the ring's class and the animation setting say.
    void follow() {
        const bool wanted = ring_.has_css_class(spinning_css_class)
                            && ring_.get_settings()->property_gtk_enable_animations().get_value();
        // The timer's connection is the running state, so a change to some other class neither
        // restarts the timer nor adds a second one.
        if (wanted == timer_.connected()) return;
        if (wanted) {
            // Tracking the frame ends the timeout when the frame is destroyed, before a tick could
            // reach it.
            timer_ = Glib::signal_timeout().connect(sigc::track_obj([this] { return advance(); }, frame_),
                                                    static_cast<unsigned>(timing_.step.count()));
            return;
        }
        timer_.disconnect();
        // Leaves a stopped ring upright, and the next run starts from there.
        frame_.set_step(0);
    }

private:
    bool advance() {
        // Wraps after a full turn: with 8 steps, 7 is followed by 0. The step count must not be
        // zero.
        frame_.set_step((frame_.step() + 1) % timing_.steps);
        return true;
    }

    TurningFrame& frame_;
    Gtk::Box& ring_;
    SpinnerTiming timing_;
    sigc::connection timer_;
};

}  // namespace

int drawn_step(const Gtk::Widget& frame) {
    const auto* turning = dynamic_cast<const TurningFrame*>(&frame);
    return turning ? turning->step() : 0;
}

Spinner make_spinner(const std::string& accessible_label, SpinnerTiming timing) {
    auto* frame = Gtk::make_managed<TurningFrame>(timing.steps);
    auto* ring = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 0);
    ring->add_css_class("login-spinner");
    gtk_accessible_update_property(GTK_ACCESSIBLE(ring->gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                   accessible_label.c_str(), -1);
    frame->append(*ring);
    // Owned by the two handlers below, which keep it alive after this function returns.
    auto turning = std::make_shared<Turning>(*frame, *ring, timing);
    ring->property_css_classes().signal_changed().connect([turning] { turning->follow(); });
    // The settings object outlives the spinner, so this handler has to go with the frame.
    ring->get_settings()->property_gtk_enable_animations().signal_changed().connect(
        sigc::track_obj([turning] { turning->follow(); }, *frame));
    return {frame, ring};
}

}  // namespace glimgate::login
