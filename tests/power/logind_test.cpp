// The logind client against python-dbusmock's logind template, served on a private system
// bus (logind_mock.hpp).
#include "power/logind.hpp"

#include "power/confirmation.hpp"

#include <gtest/gtest.h>
#include <logind_mock.hpp>
#include <run_until.hpp>
#include <signal.h>

#include <optional>
#include <string>
#include <vector>

using namespace glimgate::power;
using namespace std::chrono_literals;
using glimgate::testing::LogindMock;
using glimgate::testing::run_until;

namespace {

// Every loop over the actions uses this list. A new action belongs here and in both switches
// below, since a value without a case falls through to the power-off name.
constexpr PowerAction all_actions[] = {PowerAction::Suspend, PowerAction::Reboot, PowerAction::PowerOff};

const char* can_method(PowerAction action) {
    switch (action) {
        case PowerAction::Suspend: return "CanSuspend";
        case PowerAction::Reboot: return "CanReboot";
        case PowerAction::PowerOff: break;
    }
    return "CanPowerOff";
}

const char* act_method(PowerAction action) {
    switch (action) {
        case PowerAction::Suspend: return "Suspend";
        case PowerAction::Reboot: return "Reboot";
        case PowerAction::PowerOff: break;
    }
    return "PowerOff";
}

}  // namespace

TEST_F(LogindMock, EachAnswerMapsToItsCapability) {
    // The last row is a word with no capability of its own: it still counts as an answer, so the
    // result holds Unknown and not a failure.
    const struct {
        const char* answer;
        Capability capability;
    } cases[] = {{"yes", Capability::Yes},
                 {"no", Capability::No},
                 {"na", Capability::NotApplicable},
                 {"challenge", Capability::Challenge},
                 {"inhibitor-blocked", Capability::Unknown}};
    LogindClient client;
    for (const auto action : all_actions) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(can_method(action)) + " -> " + c.answer);
            answer(can_method(action), c.answer);
            const auto result = ask(client, action);
            ASSERT_TRUE(std::holds_alternative<Capability>(result)) << failure_of(result);
            EXPECT_EQ(std::get<Capability>(result), c.capability);
        }
        answer(can_method(action), "yes");
    }
    // Asking what is possible must not set anything off, so after all the questions no PowerOff
    // call may be on record.
    EXPECT_TRUE(calls_of("PowerOff").empty());
}

TEST_F(LogindMock, OnlyActionsAnsweredYesAreOfferedInConfiguredOrder) {
    // The list passed below puts PowerOff first, unlike all_actions, so the first row fails if the
    // result follows another order. In the second row "na" and "challenge" both drop out, which
    // leaves Reboot alone.
    const struct {
        const char* suspend;
        const char* reboot;
        const char* power_off;
        std::vector<PowerAction> offered;
    } cases[] = {
        {"yes", "yes", "yes", {PowerAction::PowerOff, PowerAction::Suspend, PowerAction::Reboot}},
        {"na", "yes", "challenge", {PowerAction::Reboot}},
        {"no", "na", "yes", {PowerAction::PowerOff}},
        {"challenge", "no", "na", {}},
    };
    LogindClient client;
    for (const auto& c : cases) {
        answer("CanSuspend", c.suspend);
        answer("CanReboot", c.reboot);
        answer("CanPowerOff", c.power_off);
        // Empty means no callback yet, while an empty vector is a real answer, the one the last
        // row expects.
        std::optional<std::vector<PowerAction>> offered;
        ask_offered_actions(client, {PowerAction::PowerOff, PowerAction::Suspend, PowerAction::Reboot},
                            [&](std::vector<PowerAction> actions) { offered = std::move(actions); });
        ASSERT_TRUE(run_until([&] { return offered.has_value(); }));
        EXPECT_EQ(*offered, c.offered) << c.suspend << " " << c.reboot << " " << c.power_off;
    }
    // With no actions there is nothing to ask logind, yet the callback still has to come later
    // from the loop and not from inside the call. A caller can then count on one order of events.
    std::optional<std::vector<PowerAction>> none;
    ask_offered_actions(client, {}, [&](std::vector<PowerAction> actions) { none = std::move(actions); });
    EXPECT_FALSE(none.has_value()) << "answered inside the call";
    ASSERT_TRUE(run_until([&] { return none.has_value(); }));
    EXPECT_TRUE(none->empty());
}

// The screen's part, as it will be wired: every press goes through the confirmation step,
// and a confirmed one sends exactly one request.
TEST_F(LogindMock, AConfirmedActionIsRequestedOnceWithoutInteraction) {
    for (const auto action : all_actions) {
        SCOPED_TRACE(act_method(action));
        // The mock goes on recording from one action to the next. Clearing it makes the counts
        // below belong to this action alone.
        mock("ClearCalls");
        LogindClient client;
        Confirmation confirmation;
        std::vector<ActionResult> results;
        // Takes a made-up time as an offset from one hour past the clock's zero, so the test steps
        // through the confirmation without sleeping. Only a Confirmed step sends a request, and
        // finish() waits for its reply.
        const auto press = [&](std::chrono::milliseconds at) {
            const auto step = confirmation.press(action, Confirmation::Clock::time_point{} + 1h + at);
            if (step == Confirmation::Step::Confirmed)
                client.request(action, [&](ActionResult result) {
                    results.push_back(std::move(result));
                    confirmation.finish();
                });
            return step;
        };
        EXPECT_EQ(press(0ms), Confirmation::Step::Armed);
        EXPECT_EQ(press(100ms), Confirmation::Step::Ignored);
        // Nothing may have reached logind yet: a round trip through the mock settles it.
        EXPECT_TRUE(calls_of(act_method(action)).empty());
        // The press at 0 ms armed the step and the one at 100 ms came too soon to count. This one,
        // a second after the first, confirms. The next, at 1100 ms, is ignored because the reply
        // has not yet been handled and finish() has not run.
        EXPECT_EQ(press(1000ms), Confirmation::Step::Confirmed);
        EXPECT_EQ(press(1100ms), Confirmation::Step::Ignored);
        ASSERT_TRUE(run_until([&] { return !results.empty(); }));
        EXPECT_TRUE(std::holds_alternative<ActionAccepted>(results.front()));
        // One element proves there was a single request, and its argument false tells logind not
        // to ask the user for authorization interactively.
        EXPECT_EQ(calls_of(act_method(action)), std::vector<std::string>{"[<false>]"});
        for (const auto other : all_actions) {
            if (other != action) {
                EXPECT_TRUE(calls_of(act_method(other)).empty()) << act_method(other);
            }
        }
    }
}

TEST_F(LogindMock, RefusalsAndErrorRepliesBecomeTexts) {
    // The message is the same in each row, so only the error name can decide the kind. The two
    // authorization errors give Refused, with the message in brackets after "not allowed"; the
    // other gives Failed and shows the message alone.
    const struct {
        const char* error_name;
        PowerErrorKind kind;
        const char* text;
    } cases[] = {
        {"org.freedesktop.DBus.Error.InteractiveAuthorizationRequired", PowerErrorKind::Refused,
         "Cannot power off: not allowed (Interactive authentication required.)"},
        {"org.freedesktop.DBus.Error.AccessDenied", PowerErrorKind::Refused,
         "Cannot power off: not allowed (Interactive authentication required.)"},
        {"org.freedesktop.login1.OperationInProgress", PowerErrorKind::Failed,
         "Cannot power off: Interactive authentication required."},
    };
    LogindClient client;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error_name);
        // The mock is given a line of Python to run when PowerOff is called, with the error name
        // spliced in between the quotes.
        behave("PowerOff", std::string("raise dbus.exceptions.DBusException('Interactive authentication required.', "
                                       "name='")
                               + c.error_name + "')");
        const auto result = request(client, PowerAction::PowerOff);
        ASSERT_TRUE(std::holds_alternative<PowerFailure>(result));
        EXPECT_EQ(std::get<PowerFailure>(result).kind, c.kind);
        EXPECT_EQ(failure_text(PowerAction::PowerOff, std::get<PowerFailure>(result)), c.text);
    }
}

TEST_F(LogindMock, ALogindThatNeverAnswersFailsWithinTheLimit) {
    LogindClient client(2s);
    mock_->signal(SIGSTOP);  // it keeps its name and its messages queue up unanswered
    // Filled by callbacks that hold references, so both must be declared before the calls and stay
    // alive until the wait is over.
    std::optional<CapabilityResult> asked;
    std::optional<ActionResult> requested;
    client.ask_capability(PowerAction::PowerOff, [&](CapabilityResult r) { asked = std::move(r); });
    client.request(PowerAction::Reboot, [&](ActionResult r) { requested = std::move(r); });
    // The outcome is kept and checked only after SIGCONT, because a failing ASSERT leaves the
    // function at once and the mock would stay stopped.
    const bool both = run_until([&] { return asked && requested; });
    mock_->signal(SIGCONT);
    ASSERT_TRUE(both);
    EXPECT_EQ(failure_of(*asked), "logind did not answer within 2 s");
    ASSERT_TRUE(std::holds_alternative<PowerFailure>(*requested));
    // The text for the user says "restart" where the action is called Reboot.
    EXPECT_EQ(failure_text(PowerAction::Reboot, std::get<PowerFailure>(*requested)),
              "Cannot restart: logind did not answer within 2 s");
    calls_of("Reboot");  // lets the woken mock drain what was queued for it
}

TEST_F(LogindMock, ABusWhoseDaemonNeverAnswersFailsWithinTheLimit) {
    // Connecting is bounded as well: this bus accepts the connection and then stays silent.
    bus_->signal(SIGSTOP);
    LogindClient client(300ms);
    const auto asked = ask(client, PowerAction::Suspend);
    bus_->signal(SIGCONT);
    // The text names the bus and not logind, as the connection itself never came about. The limit
    // of 300 ms is written as 0.3 s.
    EXPECT_EQ(failure_of(asked), "the system bus did not answer within 0.3 s");
}

TEST_F(LogindMock, DroppedClientsNeverCallBack) {
    // Lives outside the block, so a callback that came after the client's end would still write to
    // a valid variable and be noticed.
    bool called = false;
    {
        // A limit of 60 s keeps a timeout from ending the calls first: both are still pending when
        // the client is destroyed at the end of the block.
        LogindClient client(60s);
        mock_->signal(SIGSTOP);
        client.ask_capability(PowerAction::PowerOff, [&](CapabilityResult) { called = true; });
        client.request(PowerAction::Suspend, [&](ActionResult) { called = true; });
    }
    mock_->signal(SIGCONT);
    // A full question and answer by a second client, and the lookup after it, give the woken mock
    // and the loop time to deliver any late reply to the first.
    LogindClient later;
    EXPECT_TRUE(std::holds_alternative<Capability>(ask(later, PowerAction::Reboot)));
    calls_of("Suspend");
    EXPECT_FALSE(called);
}

TEST_F(LogindMock, NoLogindOrNoBusIsSaidPlainly) {
    // The bus stays up here and only logind's name is missing from it, which must be told apart
    // from having no bus at all, the second half of the test.
    stop_mock();
    {
        LogindClient client;
        EXPECT_EQ(failure_of(ask(client, PowerAction::PowerOff)), "logind is not running");
        EXPECT_EQ(std::get<PowerFailure>(request(client, PowerAction::PowerOff)).kind, PowerErrorKind::NotRunning);
    }
    const auto nowhere = "unix:path=" + (*dir_ / "no_such_socket").string();
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", nowhere.c_str(), 1);
    LogindClient client;
    // The client is made and asked while the address points to a socket that does not exist. The
    // fixture's address is put back before the first ASSERT, which could otherwise return early
    // and leave the wrong one in the environment.
    const auto result = ask(client, PowerAction::PowerOff);
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", address_->c_str(), 1);
    ASSERT_TRUE(std::holds_alternative<PowerFailure>(result));
    EXPECT_EQ(std::get<PowerFailure>(result).kind, PowerErrorKind::NoBus);
    EXPECT_NE(std::get<PowerFailure>(result).reason.find("cannot reach the system bus"), std::string::npos)
        << std::get<PowerFailure>(result).reason;
}
