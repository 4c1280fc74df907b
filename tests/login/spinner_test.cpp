// The card's spinner: turned by its own timer while it spins, never otherwise, and held still when
// GTK's animations are off.

#include "login/spinner.hpp"

#include "run_until.hpp"
#include "widget_picture.hpp"

#include <gtest/gtest.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/settings.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/window.h>

#include <vector>

using namespace glimgate;
using namespace glimgate::testing;
using namespace std::chrono_literals;

namespace {

constexpr login::SpinnerTiming quick{5ms, 8};

class Spinner : public ::testing::Test {
protected:
    void SetUp() override {
        settings->property_gtk_enable_animations() = true;
        window.set_child(*spinner.frame);
        window.present();
    }
    void TearDown() override { settings->property_gtk_enable_animations() = true; }

    // Every step seen while the main loop runs for `span`, in order, repeats folded.
    std::vector<int> steps_seen(std::chrono::milliseconds span) {
        std::vector<int> seen;
        const auto until = std::chrono::steady_clock::now() + span;
        run_until([&] {
            const int step = login::drawn_step(*spinner.frame);
            if (seen.empty() || seen.back() != step) seen.push_back(step);
            return std::chrono::steady_clock::now() >= until;
        });
        return seen;
    }

    Glib::RefPtr<Gtk::Settings> settings = Gtk::Settings::get_default();
    Gtk::Window window;
    login::Spinner spinner = login::make_spinner("Checking", quick);
    Gtk::Box* ring = spinner.ring;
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

// The ring's picture turns about its own centre: its red side, on top while still, is on the right
// a quarter turn on.
TEST_F(Spinner, DrawsTheRingTurnedAboutItsCentre) {
    auto css = Gtk::CssProvider::create();
    css->load_from_data(
        ".login-spinner { min-width: 40px; min-height: 40px; margin: 8px 20px 2px 4px; "
        "border: 6px solid #0000ff; border-top-color: #ff0000; border-radius: 999px; }");
    Gtk::StyleContext::add_provider_for_display(window.get_display(), css, GTK_STYLE_PROVIDER_PRIORITY_USER);
    // Slow enough that a step is still drawn when GTK has painted it.
    const login::Spinner slow = login::make_spinner("Checking", {300ms, 8});
    slow.frame->set_halign(Gtk::Align::START);
    slow.frame->set_valign(Gtk::Align::START);
    window.set_child(*slow.frame);
    // Red pixels in the middle of the ring's top side and of its right side, once GTK has drawn the
    // step; the ring's box is the frame's less the ring's margin, 40 px and two 6 px borders wide.
    auto red_on_top_and_right = [&] {
        EXPECT_TRUE(wait_for_frames(*slow.frame, 2));
        const Picture picture = render(*slow.frame);
        constexpr int left = 4, top = 8, size = 52, band = 6;
        EXPECT_GE(picture.width, left + size);
        EXPECT_GE(picture.height, top + size);
        if (picture.width < left + size || picture.height < top + size) return std::pair{0, 0};
        return std::pair{
            picture.pixels_near(left + size / 3, top, left + size * 2 / 3, top + band, 0xff0000, 60),
            picture.pixels_near(left + size - band, top + size / 3, left + size, top + size * 2 / 3, 0xff0000, 60)};
    };
    const auto [top_still, right_still] = red_on_top_and_right();
    EXPECT_GT(top_still, 40) << "the still ring's red side is not on top";
    EXPECT_EQ(right_still, 0);

    slow.ring->add_css_class(login::spinning_css_class);
    ASSERT_TRUE(run_until([&] { return login::drawn_step(*slow.frame) == 2; }));
    const auto [top_turned, right_turned] = red_on_top_and_right();
    EXPECT_GT(right_turned, 40) << "a quarter turn on, the red side is not on the right";
    EXPECT_EQ(top_turned, 0) << "a quarter turn on, the red side is still on top";
    Gtk::StyleContext::remove_provider_for_display(window.get_display(), css);
}

}  // namespace
