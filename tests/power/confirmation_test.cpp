/*
 * Checks the two-press confirmation of power actions and the texts around it. Scripts of presses,
 * cancels, expiries and finishes run against one confirmation each, with the time passed in, so no
 * test waits. After every event both the armed and the requested action are compared. The
 * remaining tests cover the deadline, the capability answers and the wording shown to the user.
 */
#include "power/confirmation.hpp"

#include "power/outcome.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace glimgate::power;
using namespace std::chrono_literals;
using Step = Confirmation::Step;

namespace {

// A second press confirms from 400 ms after the arming press, and the armed state lapses at 4000
// ms; the scripts test both edges to the millisecond.
const Confirmation::Limits limits{.window = 4000ms, .min_gap = 400ms};

// One scripted event at a time after the start; what the model answers, and what is armed then.
struct Event {
    // Cancel and Finish ignore `at`, and only Press uses `action`; those rows fill the fields in
    // just to reach the later ones.
    enum Kind { Press, Cancel, Expire, Finish } kind;
    std::chrono::milliseconds at;
    PowerAction action = PowerAction::PowerOff;
    Step step = Step::Ignored;  // Press: the step expected; Cancel/Expire: Armed means "true"
    std::optional<PowerAction> armed_after;
    std::optional<PowerAction> requested_after;
};

// One confirmation lives through the whole script, so each event starts from the state the
// previous one left.
void play(const std::string& name, const std::vector<Event>& events) {
    SCOPED_TRACE(name);
    Confirmation confirmation(limits);
    // A fixed start keeps the runs repeatable; the times in a script are offsets from it, not from
    // the previous event.
    const auto start = Confirmation::Clock::time_point{} + 1h;
    for (std::size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE("event " + std::to_string(i));
        const auto& e = events[i];
        switch (e.kind) {
            case Event::Press: EXPECT_EQ(confirmation.press(e.action, start + e.at), e.step); break;
            // `cancel` and `expire` answer with a bool, true when they disarmed something; the row
            // writes that as Armed, and any other step means false.
            case Event::Cancel: EXPECT_EQ(confirmation.cancel(), e.step == Step::Armed); break;
            case Event::Expire: EXPECT_EQ(confirmation.expire(start + e.at), e.step == Step::Armed); break;
            case Event::Finish: confirmation.finish(); break;
        }
        EXPECT_EQ(confirmation.armed(), e.armed_after);
        EXPECT_EQ(confirmation.requested(), e.requested_after);
    }
}

constexpr auto off = PowerAction::PowerOff;
constexpr auto reboot = PowerAction::Reboot;

}  // namespace

TEST(PowerConfirmation, OnlyASecondDeliberatePressActs) {
    play("press twice",
         {{Event::Press, 0ms, off, Step::Armed, off, {}}, {Event::Press, 1500ms, off, Step::Confirmed, {}, off}});
    // Ignored presses do not restart the gap: the press at 400 ms confirms although another came
    // at 399 ms, because the gap counts from the press at 0 ms.
    play("a double click is one press", {{Event::Press, 0ms, off, Step::Armed, off, {}},
                                         {Event::Press, 120ms, off, Step::Ignored, off, {}},
                                         {Event::Press, 399ms, off, Step::Ignored, off, {}},
                                         {Event::Press, 400ms, off, Step::Confirmed, {}, off}});
    // Expiring at 3999 ms changes nothing, so a timer that fires early does no harm. After the
    // lapse at 4000 ms the next press starts over and only arms.
    play("the window runs out", {{Event::Press, 0ms, off, Step::Armed, off, {}},
                                 {Event::Expire, 3999ms, off, Step::Ignored, off, {}},
                                 {Event::Expire, 4000ms, off, Step::Armed, {}, {}},
                                 {Event::Press, 4100ms, off, Step::Armed, off, {}}});
    // The press checks the window itself: at 9000 ms the old arming is void, even though no expiry
    // was reported, and the press arms instead of confirming.
    play("a late press arms again without an expire in between",
         {{Event::Press, 0ms, off, Step::Armed, off, {}}, {Event::Press, 9000ms, off, Step::Armed, off, {}}});
    play("escape disarms", {{Event::Cancel, 0ms, off, Step::Ignored, {}, {}},
                            {Event::Press, 0ms, off, Step::Armed, off, {}},
                            {Event::Cancel, 500ms, off, Step::Armed, {}, {}},
                            {Event::Press, 900ms, off, Step::Armed, off, {}}});
    // Moving to the other button forgets the first one, so the press on power off at 2000 ms arms
    // it afresh and only the one at 3000 ms confirms.
    play("another button takes over", {{Event::Press, 0ms, off, Step::Armed, off, {}},
                                       {Event::Press, 1000ms, reboot, Step::Armed, reboot, {}},
                                       {Event::Press, 2000ms, off, Step::Armed, off, {}},
                                       {Event::Press, 3000ms, off, Step::Confirmed, {}, off}});
    // Once confirmed, the action moves from armed to requested, and presses, cancel and expiry are
    // refused until `finish` clears it; after that a press arms again.
    play("one request at a time, and escape cannot take it back",
         {{Event::Press, 0ms, reboot, Step::Armed, reboot, {}},
          {Event::Press, 1000ms, reboot, Step::Confirmed, {}, reboot},
          {Event::Press, 2000ms, reboot, Step::Ignored, {}, reboot},
          {Event::Press, 2000ms, off, Step::Ignored, {}, reboot},
          {Event::Cancel, 2100ms, off, Step::Ignored, {}, reboot},
          {Event::Expire, 9000ms, off, Step::Ignored, {}, reboot},
          {Event::Finish, 9000ms, off, Step::Ignored, {}, {}},
          {Event::Press, 9100ms, off, Step::Armed, off, {}}});
}

// A deadline exists only while something is armed: 4 s after the press, and gone once the press
// one second later confirms.
TEST(PowerConfirmation, DeadlineFollowsTheArmedPress) {
    Confirmation confirmation(limits);
    const auto now = Confirmation::Clock::now();
    EXPECT_EQ(confirmation.deadline(), std::nullopt);
    confirmation.press(off, now);
    EXPECT_EQ(confirmation.deadline(), now + limits.window);
    confirmation.press(off, now + 1s);
    EXPECT_EQ(confirmation.deadline(), std::nullopt);
}

// The match is exact, case included: "YES" and the empty answer are Unknown, and like every answer
// but "yes" they get no button.
TEST(PowerOutcome, OnlyAPlainYesGetsAButton) {
    const struct {
        const char* answer;
        Capability capability;
        bool offered;
    } cases[] = {
        {"yes", Capability::Yes, true},
        {"challenge", Capability::Challenge, false},
        {"no", Capability::No, false},
        {"na", Capability::NotApplicable, false},
        {"", Capability::Unknown, false},
        {"YES", Capability::Unknown, false},
        {"inhibited", Capability::Unknown, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_capability(c.answer), c.capability) << c.answer;
        EXPECT_EQ(is_offered(parse_capability(c.answer)), c.offered) << c.answer;
    }
}

TEST(PowerOutcome, TextsNameTheAction) {
    // The message follows the action's own words after a colon; the error kind does not appear in
    // the text.
    const PowerFailure failure{PowerErrorKind::NoAnswer, "logind did not answer within 10 s"};
    EXPECT_EQ(failure_text(PowerAction::PowerOff, failure), "Cannot power off: logind did not answer within 10 s");
    EXPECT_EQ(failure_text(PowerAction::Reboot, failure), "Cannot restart: logind did not answer within 10 s");
    EXPECT_EQ(failure_text(PowerAction::Suspend, failure), "Cannot suspend: logind did not answer within 10 s");
    EXPECT_EQ(button_label(PowerAction::PowerOff), "Power off");
    EXPECT_EQ(confirm_prompt(PowerAction::Reboot), "Press again to restart");
    EXPECT_EQ(progress_text(PowerAction::Suspend), "Suspending\u2026");
}
