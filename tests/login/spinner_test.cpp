// The card's spinner: turned by its own timer while it spins, never otherwise, and held still when
// GTK's animations are off.

#include "login/spinner.hpp"

#include "run_until.hpp"

#include <gtest/gtest.h>
#include <gtkmm/settings.h>
#include <gtkmm/window.h>

#include <optional>
#include <vector>

using namespace glimgate;
using namespace glimgate::testing;
using namespace std::chrono_literals;

namespace {

constexpr login::SpinnerTiming quick{5ms, 8};

// The step the ring shows: 0 without a "turn-N" class; nullopt when it shows two at once.
std::optional<int> shown_step(const Gtk::Widget& ring) {
    std::vector<int> steps;
    for (int step = 1; step < quick.steps; ++step)
        if (ring.has_css_class(login::turn_css_class(step))) steps.push_back(step);
    if (steps.size() > 1) return std::nullopt;
    return steps.empty() ? 0 : steps.front();
}

class Spinner : public ::testing::Test {
protected:
    void SetUp() override {
        settings->property_gtk_enable_animations() = true;
        window.set_child(*ring);
        window.present();
    }
    void TearDown() override { settings->property_gtk_enable_animations() = true; }

    // Every step seen while the main loop runs for `span`, in order, repeats folded.
    std::vector<int> steps_seen(std::chrono::milliseconds span) {
        std::vector<int> seen;
        const auto until = std::chrono::steady_clock::now() + span;
        run_until([&] {
            const auto step = shown_step(*ring);
            EXPECT_TRUE(step.has_value()) << "two steps shown at once";
            if (step && (seen.empty() || seen.back() != *step)) seen.push_back(*step);
            return std::chrono::steady_clock::now() >= until;
        });
        return seen;
    }

    Glib::RefPtr<Gtk::Settings> settings = Gtk::Settings::get_default();
    Gtk::Window window;
    Gtk::Box* ring = login::make_spinner("Checking", quick);
};

TEST_F(Spinner, TurnsStepByStepOnlyWhileSpinning) {
    EXPECT_EQ(steps_seen(60ms), std::vector<int>{0});

    ring->add_css_class(login::spinning_css_class);
    const auto turning = steps_seen(200ms);
    ASSERT_GE(turning.size(), 9U) << "not one whole turn";
    for (std::size_t i = 1; i < turning.size(); ++i)
        EXPECT_EQ(turning[i], (turning[i - 1] + 1) % quick.steps) << "a step skipped or turned back at " << i;

    ring->remove_css_class(login::spinning_css_class);
    EXPECT_EQ(steps_seen(60ms), std::vector<int>{0}) << "the ring goes on turning, or is left turned";
}

TEST_F(Spinner, StaysStillWhileAnimationsAreOffAndFollowsTheSetting) {
    settings->property_gtk_enable_animations() = false;
    ring->add_css_class(login::spinning_css_class);
    EXPECT_EQ(steps_seen(60ms), std::vector<int>{0});

    settings->property_gtk_enable_animations() = true;
    EXPECT_GE(steps_seen(60ms).size(), 2U) << "does not turn once animations are on again";

    settings->property_gtk_enable_animations() = false;
    EXPECT_EQ(steps_seen(60ms), std::vector<int>{0}) << "goes on turning once animations are off";
}

}  // namespace
