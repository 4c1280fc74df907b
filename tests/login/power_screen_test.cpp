// The card's power buttons against python-dbusmock's logind template on a private system bus
// (logind_mock.hpp), through the shipped logind services: what is offered for each answer, one call
// after the second press, and a logind that refuses or never answers.
#include "shell/login_screen.hpp"

#include <gtest/gtest.h>
#include <gtkmm/window.h>
#include <logind_mock.hpp>
#include <run_until.hpp>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace glimgate;
using namespace glimgate::login;
using namespace std::chrono_literals;
using config::PowerAction;
using glimgate::testing::run_until;

namespace {

// Tests follow the screen by counting messages: the mailbox records each message's name and then
// hands the message to the app, so a wait on `handled` ends when the screen has received it. The
// login worker is only a stored queue that nobody serves, which leaves logind as the one outside
// party that answers.
class PowerScreen : public glimgate::testing::LogindMock {
protected:
    // The app refers to the window it was built on, so it goes first. Resetting twice does no
    // harm, which lets a test call this between rounds.
    void TearDown() override {
        app.reset();
        window.reset();
    }

    // `time_limit` bounds the wait for logind's answer, and `ask_again` sets the delay and the
    // number of further rounds when the first question fails.
    void start(std::vector<PowerAction> actions, std::chrono::milliseconds time_limit = 5s,
               power::AskAgain ask_again = {}) {
        LoginInputs inputs;
        inputs.config.power.actions = std::move(actions);
        // The row as logind's answers show it, without the accessibility button that keeps it shown.
        inputs.config.accessibility.menu = false;
        inputs.sessions = {discovery::Session{"sway", "Sway", {"sway"}, discovery::SessionKind::Wayland, {}}};
        inputs.users = {discovery::UserEntry{"alice", "Alice", 1000}};
        LoginServices services;
        // Keeping the receiver holds the queue open, and login requests simply collect in it.
        services.start_worker = [this](runtime::QueueReceiver<greetd::Request> rx, component::Sender<AppMsg>) {
            worker.emplace(std::move(rx));
        };
        // Presses count however quickly a test makes them.
        services.power_confirmation = {60s, 0ms};
        // Fills in the power services by reference, so it has to come before `services` is moved
        // into the screen.
        use_logind(services, time_limit, ask_again);
        window = std::make_unique<Gtk::Window>();
        app = build_login_screen(*window, mailbox.sender(), std::move(inputs), std::move(services));
        window->present();
    }

    const std::vector<std::pair<PowerAction, Gtk::Button*>>& buttons() { return app->widgets().power.buttons; }
    // Throws when the action has no button, so a wrong test fails with a message instead of
    // following a null pointer.
    Gtk::Button& button(PowerAction action) {
        for (const auto& [known, widget] : buttons())
            if (known == action) return *widget;
        throw std::runtime_error("no such button");
    }
    // Follows the order of the buttons on the row, so comparing with a list checks the order as
    // well.
    std::vector<PowerAction> shown() {
        std::vector<PowerAction> out;
        for (const auto& [action, widget] : buttons())
            if (widget->get_visible()) out.push_back(action);
        return out;
    }
    std::string power_status() { return app->widgets().power.status->get_text(); }
    // Waits until one more press has been handled than were made before: for the second press
    // `presses` is 1, so two must be recorded. Clearing `names` after a press without resetting
    // `presses` would make the next wait run out.
    void press(PowerAction action) {
        button(action).activate();
        ASSERT_TRUE(run_until([&] { return handled(msg::PowerPressed::name) > presses; }));
        ++presses;
    }
    // Counts since `names` was last cleared, not since the screen was started.
    int handled(std::string_view name) { return static_cast<int>(std::count(names.begin(), names.end(), name)); }

    std::vector<std::string_view> names;
    // A message that arrives while `app` is null is recorded but not passed on.
    component::Mailbox<AppMsg> mailbox{[this](AppMsg m) {
        names.push_back(std::visit([](const auto& v) { return std::decay_t<decltype(v)>::name; }, m));
        if (app) app->update(std::move(m));
    }};
    std::optional<runtime::QueueReceiver<greetd::Request>> worker;
    // Declared before `app`, so that it is destroyed after it.
    std::unique_ptr<Gtk::Window> window;
    std::unique_ptr<App> app;
    int presses = 0;
};

// A file that does not exist yet reads as empty text, so a caller can poll for it without a
// separate check.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A file written by another process wakes nothing on the main context: look again every 20 ms.
bool wait_for_text(const std::filesystem::path& path, const std::string& needle) {
    // Returning true keeps the timer repeating, so it has to be disconnected once the wait is
    // over.
    auto poll = Glib::signal_timeout().connect([] { return true; }, 20);
    const bool found = run_until([&] { return read_file(path).find(needle) != std::string::npos; });
    poll.disconnect();
    return found;
}

// dbus-monitor's record cut into messages: a header line and its indented arguments.
std::vector<std::string> messages_of(const std::string& record) {
    std::vector<std::string> messages;
    std::istringstream lines(record);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) continue;
        // An indented line belongs to the message before it: a PowerOff header followed by "
        // boolean false" becomes one string of two lines. The check for an empty list keeps
        // `back()` from being called before there is a message.
        if (line.front() != ' ' || messages.empty()) messages.push_back(line + '\n');
        else messages.back() += line + '\n';
    }
    return messages;
}

// The messages the screen's own connection sent and received, up to logind's reply to PowerOff.
std::string traffic_of_power_off(const std::string& record) {
    const auto messages = messages_of(record);
    std::string sender;
    for (const auto& message : messages) {
        // Including "member=" keeps CanPowerOff from matching, since there the name follows
        // "member=Can".
        if (message.find("member=PowerOff") == std::string::npos) continue;
        // Skips the seven characters of "sender=" and reads up to the next space: "sender=:1.7 ->"
        // gives ":1.7".
        const auto at = message.find("sender=") + 7;
        sender = message.substr(at, message.find(' ', at) - at);
    }
    if (sender.empty()) return {};
    std::string traffic;
    for (const auto& message : messages) {
        const auto header = message.substr(0, message.find('\n'));
        // The space after the name keeps ":1.7" from matching ":1.70". Only the header is
        // searched, so a connection name among the arguments does not count.
        if (header.find("sender=" + sender + " ") != std::string::npos
            || header.find("destination=" + sender + " ") != std::string::npos)
            traffic += message;
    }
    return traffic;
}

constexpr PowerAction all_actions[] = {PowerAction::Suspend, PowerAction::Reboot, PowerAction::PowerOff};

}  // namespace

// "challenge" means that logind would want authentication first, and it hides the button just as
// "no" and "na" do.
TEST_F(PowerScreen, OnlyActionsLogindAllowsOutrightGetAButton) {
    const struct {
        const char* suspend;
        const char* reboot;
        const char* power_off;
        std::vector<PowerAction> shown;
    } cases[] = {
        {"yes", "yes", "yes", {PowerAction::Suspend, PowerAction::Reboot, PowerAction::PowerOff}},
        {"na", "no", "yes", {PowerAction::PowerOff}},
        {"challenge", "yes", "no", {PowerAction::Reboot}},
        {"no", "na", "challenge", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.suspend) + " " + c.reboot + " " + c.power_off);
        answer("CanSuspend", c.suspend);
        answer("CanReboot", c.reboot);
        answer("CanPowerOff", c.power_off);
        // Each round expects exactly one PowerOffered, so the names of the round before must go.
        names.clear();
        start({all_actions[0], all_actions[1], all_actions[2]});
        // The main loop has not run since the start, beyond what `start` does itself, so no answer
        // can have reached the row.
        EXPECT_TRUE(shown().empty()) << "shown before logind answered";
        ASSERT_TRUE(run_until([&] { return handled(msg::PowerOffered::name) == 1; }));
        EXPECT_EQ(shown(), c.shown);
        EXPECT_EQ(app->widgets().power.row->get_visible(), !c.shown.empty());
        // Drops this screen before the mock's answers change, so that it cannot add messages to
        // the next round's count.
        TearDown();
    }
    // Asking what is possible must never carry out an action.
    for (const char* method : {"PowerOff", "Reboot", "Suspend"}) EXPECT_TRUE(calls_of(method).empty()) << method;
}

TEST_F(PowerScreen, TheSecondPressPowersOffOnce) {
    // Everything on the private bus, to show what one power-off sends.
    const auto record = *dir_ / "power-off.monitor";
    glimgate::testing::Child monitor({"dbus-monitor", "--address", *address_}, record);
    // The monitor is optional: without it the presses and calls are still tested, and only the
    // traffic part at the end is skipped.
    if (monitor.pid() > 0) {
        // A connection loses its own bus name when it turns into a monitor, so this signal in the
        // record shows that dbus-monitor is listening. Starting the screen earlier could leave its
        // first questions out.
        ASSERT_TRUE(wait_for_text(record, "NameLost"));
    }

    start({PowerAction::Reboot, PowerAction::PowerOff});
    ASSERT_TRUE(run_until([&] { return handled(msg::PowerOffered::name) == 1; }));
    ASSERT_EQ(shown(), (std::vector{PowerAction::Reboot, PowerAction::PowerOff}));

    press(PowerAction::PowerOff);
    EXPECT_TRUE(button(PowerAction::PowerOff).has_css_class(power_armed_css_class));
    EXPECT_EQ(power_status(), "Press again to power off");
    EXPECT_TRUE(calls_of("PowerOff").empty()) << "the first press acted";

    press(PowerAction::PowerOff);
    press(PowerAction::PowerOff);  // logind is being asked: nothing more
    ASSERT_TRUE(run_until([&] { return handled(msg::PowerAnswered::name) == 1; }));
    EXPECT_EQ(power_status(), "Powering off\u2026");
    // One entry for three presses. Its argument is logind's "interactive" flag, and false means
    // that no authentication dialog may be asked for.
    EXPECT_EQ(calls_of("PowerOff"), std::vector<std::string>{"[<false>]"});
    EXPECT_TRUE(calls_of("Reboot").empty());

    if (monitor.pid() <= 0) GTEST_SKIP() << "no dbus-monitor to show the traffic";
    // The GetMethodCalls above was answered after logind's reply to PowerOff went out.
    ASSERT_TRUE(wait_for_text(record, "member=GetMethodCalls"));
    const auto traffic = traffic_of_power_off(read_file(record));
    std::printf("The screen's traffic on the system bus, from its first question to the power-off:\n%s",
                traffic.c_str());
    EXPECT_NE(traffic.find("member=CanPowerOff"), std::string::npos);
    EXPECT_NE(traffic.find("member=PowerOff"), std::string::npos);
    // The three spaces are the indent dbus-monitor gives an argument line.
    EXPECT_NE(traffic.find("   boolean false"), std::string::npos) << "asked with interaction";
}

TEST_F(PowerScreen, ARefusalIsShownUnderTheButtons) {
    // Makes the mock answer Reboot with a D-Bus error. The status takes "not allowed" from the
    // kind of error and adds the error's own message in parentheses.
    behave("Reboot",
           "raise dbus.exceptions.DBusException('Operation not permitted', "
           "name='org.freedesktop.DBus.Error.AccessDenied')");
    start({PowerAction::Reboot});
    ASSERT_TRUE(run_until([&] { return handled(msg::PowerOffered::name) == 1; }));
    press(PowerAction::Reboot);
    press(PowerAction::Reboot);
    ASSERT_TRUE(run_until([&] { return handled(msg::PowerAnswered::name) == 1; }));
    EXPECT_EQ(power_status(), "Cannot restart: not allowed (Operation not permitted)");
    EXPECT_TRUE(app->widgets().power.status->has_css_class("error"));
    EXPECT_TRUE(button(PowerAction::Reboot).get_sensitive()) << "no second try";
}

TEST_F(PowerScreen, ALogindThatNeverAnswersLeavesTheScreenWorking) {
    // The limit reappears in the expected status text, "within 3 s", so the two must change
    // together.
    start({PowerAction::PowerOff}, 3s);
    ASSERT_TRUE(run_until([&] { return handled(msg::PowerOffered::name) == 1; }));
    // Stopped only after the offer, because the button appears only once CanPowerOff has been
    // answered.
    mock_->signal(SIGSTOP);  // it keeps its name; calls queue up unanswered
    press(PowerAction::PowerOff);
    press(PowerAction::PowerOff);
    EXPECT_EQ(power_status(), "Powering off\u2026");
    // The card goes on with the login while logind says nothing.
    mailbox.sender().send(msg::Outcome{AuthPrompt{AuthPrompt::Kind::Secret, "Password:"}});
    const bool prompted = run_until([&] { return app->phase() == Phase::Prompting; });
    // Has to be read before the next wait, which runs until the time limit has produced an answer.
    const bool still_waiting = handled(msg::PowerAnswered::name) == 0;
    const bool answered = run_until([&] { return handled(msg::PowerAnswered::name) == 1; });
    // The results are kept in variables and checked after this line, since a failed ASSERT leaves
    // the test at once and the mock would stay stopped.
    mock_->signal(SIGCONT);
    EXPECT_TRUE(prompted);
    EXPECT_TRUE(still_waiting) << "the prompt waited for logind";
    ASSERT_TRUE(answered);
    EXPECT_EQ(power_status(), "Cannot power off: logind did not answer within 3 s");
    EXPECT_TRUE(button(PowerAction::PowerOff).get_sensitive());
    calls_of("PowerOff");  // lets the woken mock drain what was queued for it
}

TEST_F(PowerScreen, TheScreenNeverWaitsForLogindToAnswer) {
    mock_->signal(SIGSTOP);
    // Were anything waiting for the reply, nothing would happen until logind woke up.
    start({PowerAction::Suspend}, 60s);
    // AutoStart comes through the main loop, so seeing it handled while logind is stopped shows
    // that the loop kept running.
    const bool started = run_until([&] { return handled(msg::AutoStart::name) == 1; });
    const bool offered_early = handled(msg::PowerOffered::name) > 0;
    mock_->signal(SIGCONT);
    EXPECT_TRUE(started);
    EXPECT_FALSE(offered_early);
    EXPECT_FALSE(app->widgets().power.row->get_visible());
    // With a limit of 60 s, the offer that follows the wake-up comes from logind's late answer and
    // not from a timeout.
    ASSERT_TRUE(run_until([&] { return handled(msg::PowerOffered::name) == 1; }));
    EXPECT_EQ(shown(), std::vector{PowerAction::Suspend});
}

TEST_F(PowerScreen, ButtonsAppearWhenLogindAnswersLate) {
    mock_->signal(SIGSTOP);
    // The first question gives up after 300 ms, and up to three more rounds follow, the first of
    // them 200 ms later. The mock is woken in between, so a later round gets its answer.
    start({PowerAction::Suspend}, 300ms, {200ms, 3});
    // A round that fails is reported with PowerOffered too, with no action allowed, so the count
    // shows that the first one is over.
    const bool first_round_failed = run_until([&] { return handled(msg::PowerOffered::name) == 1; });
    const bool shown_without_answer = !shown().empty();
    mock_->signal(SIGCONT);
    EXPECT_TRUE(first_round_failed);
    EXPECT_FALSE(shown_without_answer);
    ASSERT_TRUE(run_until([&] { return !shown().empty(); }));
    EXPECT_EQ(shown(), std::vector{PowerAction::Suspend});
}

TEST_F(PowerScreen, AskingAgainEndsAfterItsRounds) {
    stop_mock();  // nobody owns logind's name: every question fails at once
    start({PowerAction::Reboot}, 1s, {10ms, 2});
    // The first question and two further rounds make three.
    ASSERT_TRUE(run_until([&] { return handled(msg::PowerOffered::name) == 3; }));
    // One more round would have come 40 ms after the last.
    auto idle = Glib::signal_timeout().connect([] { return true; }, 20);
    // The wait is meant to run out: 300 ms is well beyond the 40 ms at which a fourth round would
    // be due.
    run_until([&] { return handled(msg::PowerOffered::name) > 3; }, std::chrono::milliseconds(300));
    idle.disconnect();
    EXPECT_EQ(handled(msg::PowerOffered::name), 3);
    EXPECT_TRUE(shown().empty());
}
