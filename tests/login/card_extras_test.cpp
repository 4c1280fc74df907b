// The card's optional parts driven by messages: power buttons with their press-twice step, the
// Caps Lock warning of the entry, the greeting, the typed account name and session command at the
// ends of the lists, and the remembered account and session.

#include "login/layout_indicator.hpp"
#include "login_screen_fixture.hpp"
#include "state/choices_file.hpp"

#include <gtkmm/label.h>
#include <gtkmm/stringlist.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

using namespace glimgate;
using namespace glimgate::testing;
using config::PowerAction;
namespace req = greetd::request;
namespace fs = std::filesystem;

namespace {

class Card : public LoginScreen {
protected:
    // Power actions configured, logind stood in for by the test: asked lists land in `asked`,
    // requested actions in `requested`.
    // Presses count however quickly they follow each other; an armed button waits a minute.
    static power::Confirmation::Limits patient() {
        return {std::chrono::milliseconds(60000), std::chrono::milliseconds(0)};
    }

    // The accessibility button shares the row, and shows it, unless `menu` is off.
    void start_with_power(std::vector<PowerAction> actions, power::Confirmation::Limits limits = patient(),
                          bool menu = false) {
        // The outer lambda borrows the arguments by reference, while the two service callbacks
        // capture just this, because a button press can call them long after this function has
        // returned.
        start_with(alice_and_bob, two_sessions, [&](LoginInputs& inputs, LoginServices& services) {
            inputs.config.power.actions = actions;
            inputs.config.accessibility.menu = menu;
            services.power_confirmation = limits;
            services.ask_power = [this](const std::vector<PowerAction>& configured, component::Sender<AppMsg>) {
                asked.push_back(configured);
            };
            // No answer is sent from here, so a requested action stays under way until the test
            // sends PowerAnswered.
            services.request_power = [this](PowerAction action, component::Sender<AppMsg>) {
                requested.push_back(action);
            };
        });
    }

    // Throws for an action without a button, so a wrong setup ends the test with a message instead
    // of a null dereference.
    Gtk::Button& button(PowerAction action) {
        for (const auto& [known, widget] : app->widgets().power.buttons)
            if (known == action) return *widget;
        throw std::runtime_error("no such button");
    }
    bool armed(PowerAction action) { return button(action).has_css_class(power_armed_css_class); }
    // A hidden label reads as an empty string, whatever text it still holds, so the tests compare
    // what a person would see.
    std::string power_status() {
        auto* label = app->widgets().power.status;
        return label->get_visible() ? std::string(label->get_text()) : std::string();
    }
    bool power_status_is_error() { return app->widgets().power.status->has_css_class("error"); }

    // Both lists live as long as the fixture and are not cleared by another start_with_power in
    // the same test.
    std::vector<std::vector<PowerAction>> asked;
    std::vector<PowerAction> requested;
};

}  // namespace

// With no actions and the accessibility menu off, nothing needs the row, so it is not built at
// all; elsewhere in these tests a row exists and is merely hidden.
TEST_F(Card, WithoutPowerActionsThereIsNoRowAndLogindIsNotAsked) {
    start_with_power({});
    EXPECT_EQ(app->widgets().power.row, nullptr);
    EXPECT_TRUE(asked.empty());
}

TEST_F(Card, TheAccessibilityButtonKeepsThePowerRowShownWhateverLogindOffers) {
    // The two rounds cover a row that holds nothing but the accessibility button, and one whose
    // configured action logind then does not offer.
    for (const auto& actions : {std::vector<PowerAction>{}, std::vector{PowerAction::PowerOff}}) {
        start_with_power(actions, patient(), true);
        auto* row = app->widgets().power.row;
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(row->get_visible()) << "hidden before logind answered";
        // An empty offer hides the row when the accessibility button is absent, as the next test
        // shows; here the button has to keep it visible.
        send(msg::PowerOffered{{}});
        EXPECT_TRUE(row->get_visible()) << "hidden with nothing offered";
        ASSERT_NE(app->widgets().accessibility.button, nullptr);
        EXPECT_TRUE(app->widgets().accessibility.button->is_ancestor(*row));
    }
}

TEST_F(Card, OnlyTheActionsLogindOffersAreShownOnceItHasAnswered) {
    start_with_power({PowerAction::PowerOff, PowerAction::Suspend, PowerAction::Reboot});
    ASSERT_EQ(asked.size(), 1u);
    // The query carries the configured actions in their configured order.
    EXPECT_EQ(asked[0], (std::vector{PowerAction::PowerOff, PowerAction::Suspend, PowerAction::Reboot}));
    ASSERT_NE(app->widgets().power.row, nullptr);
    EXPECT_FALSE(app->widgets().power.row->get_visible()) << "shown before logind answered";

    const struct {
        std::vector<PowerAction> offered;
        bool row, power_off, suspend, reboot;
    } cases[] = {
        {{PowerAction::PowerOff, PowerAction::Suspend, PowerAction::Reboot}, true, true, true, true},
        {{PowerAction::Reboot}, true, false, false, true},
        {{}, false, false, false, false},
    };
    // The cases run on one screen, so each offer has to replace the one before, hiding as well as
    // showing buttons. The order matters: the last offer is empty, and the presses after the loop
    // rely on that.
    for (const auto& c : cases) {
        send(msg::PowerOffered{c.offered});
        EXPECT_EQ(app->widgets().power.row->get_visible(), c.row);
        EXPECT_EQ(button(PowerAction::PowerOff).get_visible(), c.power_off);
        EXPECT_EQ(button(PowerAction::Suspend).get_visible(), c.suspend);
        EXPECT_EQ(button(PowerAction::Reboot).get_visible(), c.reboot);
    }
    EXPECT_EQ(button(PowerAction::PowerOff).get_label(), "Power off");
    EXPECT_TRUE(button(PowerAction::PowerOff).get_focusable());
    // With no minimum gap between presses, two of them would confirm an offered action, so an
    // empty list here means that the hidden button was ignored.
    send(msg::PowerPressed{PowerAction::PowerOff});
    send(msg::PowerPressed{PowerAction::PowerOff});
    EXPECT_TRUE(requested.empty()) << "a hidden button acted";
}

TEST_F(Card, TheSecondPressActsOnceAndEscapeOnlyDisarms) {
    start_with_power({PowerAction::Suspend, PowerAction::PowerOff});
    // Brings the login to a password prompt and then empties the request list, so that later
    // checks can show the power buttons leave both the phase and greetd alone.
    send(msg::AutoStart{});
    prompt(AuthPrompt::Kind::Secret, "Password:");
    (void)requests();
    send(msg::PowerOffered{{PowerAction::Suspend, PowerAction::PowerOff}});

    send(msg::PowerPressed{PowerAction::PowerOff});
    EXPECT_TRUE(armed(PowerAction::PowerOff));
    EXPECT_EQ(power_status(), "Press again to power off");
    // The status line says so; a tooltip would only cover it.
    EXPECT_FALSE(button(PowerAction::PowerOff).get_has_tooltip());
    EXPECT_TRUE(requested.empty());

    // Cancel is what Escape sends. With a button armed it is used up by disarming, so the password
    // prompt stays and no CancelSession goes out.
    send(msg::Cancel{});
    EXPECT_FALSE(armed(PowerAction::PowerOff));
    EXPECT_EQ(power_status(), "");
    EXPECT_EQ(app->phase(), Phase::Prompting) << "Escape also reset the conversation";
    EXPECT_TRUE(requests().empty());

    // At most one button is armed at a time: pressing Suspend moves the arm over and does not
    // confirm the power off.
    send(msg::PowerPressed{PowerAction::PowerOff});
    send(msg::PowerPressed{PowerAction::Suspend});  // arms the other one instead
    EXPECT_FALSE(armed(PowerAction::PowerOff));
    EXPECT_TRUE(armed(PowerAction::Suspend));
    // Suspend holds the arm at this point, so the first press arms power off again, the second
    // requests it, and the third falls into the wait for the answer. One entry in the list is the
    // result.
    send(msg::PowerPressed{PowerAction::PowerOff});
    send(msg::PowerPressed{PowerAction::PowerOff});
    send(msg::PowerPressed{PowerAction::PowerOff});  // while logind is asked: nothing
    EXPECT_EQ(requested, std::vector{PowerAction::PowerOff});
    EXPECT_EQ(power_status(), "Powering off\u2026");
    EXPECT_FALSE(button(PowerAction::Suspend).get_sensitive());
    EXPECT_TRUE(button(PowerAction::PowerOff).get_sensitive()) << "the pressed button would lose the focus";

    // A text in PowerAnswered means failure: it becomes the status line in error style, and the
    // buttons can be pressed again.
    send(msg::PowerAnswered{PowerAction::PowerOff, "Cannot power off: logind did not answer within 10 s"});
    EXPECT_EQ(power_status(), "Cannot power off: logind did not answer within 10 s");
    EXPECT_TRUE(power_status_is_error());
    EXPECT_TRUE(button(PowerAction::PowerOff).get_sensitive());
    EXPECT_EQ(app->phase(), Phase::Prompting) << "the login conversation was disturbed";

    send(msg::PowerPressed{PowerAction::Suspend});
    send(msg::PowerPressed{PowerAction::Suspend});
    // An empty answer means success and clears the status line, where a text would have stayed as
    // an error.
    send(msg::PowerAnswered{PowerAction::Suspend, std::nullopt});
    EXPECT_EQ(requested, (std::vector{PowerAction::PowerOff, PowerAction::Suspend}));
    EXPECT_EQ(power_status(), "") << "back from suspend the screen is as before";
    EXPECT_TRUE(button(PowerAction::Suspend).get_sensitive());
}

TEST_F(Card, AnArmedButtonLapsesByItself) {
    // The arm lasts 50 ms here instead of the minute in patient(), and the second value again
    // allows presses in quick succession.
    start_with_power({PowerAction::Reboot},
                     power::Confirmation::Limits{std::chrono::milliseconds(50), std::chrono::milliseconds(0)});
    send(msg::PowerOffered{{PowerAction::Reboot}});
    send(msg::PowerPressed{PowerAction::Reboot});
    EXPECT_TRUE(armed(PowerAction::Reboot));
    // The lapse has to come from the running main loop, since no message is sent between the press
    // and the disarming.
    ASSERT_TRUE(run_until([&] { return !armed(PowerAction::Reboot); }));
    EXPECT_EQ(power_status(), "");
    // After the lapse this counts as a first press: it arms the button and requests nothing.
    send(msg::PowerPressed{PowerAction::Reboot});
    EXPECT_TRUE(requested.empty()) << "the lapsed press still counted";
    EXPECT_TRUE(armed(PowerAction::Reboot));
}

TEST_F(Card, CapsLockIsWarnedOfOnlyOnAMaskedPrompt) {
    start(alice_and_bob, two_sessions);
    // Each call also checks that the icon and the style class of the entry agree with what the app
    // reports, so every use below tests all three together.
    const auto warned = [&] {
        const bool shown = app->caps_lock_warning_shown();
        EXPECT_EQ(entry().field.caps_lock_icon->get_visible(), shown);
        EXPECT_EQ(entry().has_css_class(caps_lock_css_class), shown);
        return shown;
    };
    // Fixes the starting state by message, so that the first check does not depend on how the
    // screen began.
    send(msg::CapsLockChanged{false});
    send(msg::AutoStart{});
    prompt(AuthPrompt::Kind::Secret, "Password:");
    EXPECT_FALSE(warned());
    send(msg::CapsLockChanged{true});
    EXPECT_TRUE(warned());
    EXPECT_EQ(entry().field.caps_lock_icon->get_icon_name(), "caps-lock-symbolic");
    EXPECT_EQ(entry().field.caps_lock_icon->get_tooltip_text(), "Caps Lock is on");
    send(msg::Submit{});
    // Caps Lock is still on; only the kind of prompt has changed. The later return to a secret
    // prompt warns again without a new CapsLockChanged, so the state must be kept across prompts.
    prompt(AuthPrompt::Kind::Visible, "One-time code:");
    EXPECT_FALSE(warned()) << "warned on a prompt whose answer can be seen";
    send(msg::Submit{});
    prompt(AuthPrompt::Kind::Secret, "Password:");
    EXPECT_TRUE(warned());
    send(msg::CapsLockChanged{false});
    EXPECT_FALSE(warned());
}

TEST_F(Card, TheCapsLockWarningCanBeTurnedOff) {
    // The setting is turned off before the screen is built, and the message that Caps Lock is on
    // still arrives below, at a masked prompt, where it would otherwise warn.
    start_with(alice_and_bob, two_sessions,
               [](LoginInputs& inputs, LoginServices&) { inputs.config.caps_lock.warning = false; });
    send(msg::AutoStart{});
    prompt(AuthPrompt::Kind::Secret, "Password:");
    send(msg::CapsLockChanged{true});
    EXPECT_FALSE(app->caps_lock_warning_shown());
    EXPECT_FALSE(entry().field.caps_lock_icon->get_visible());
}

// Only with [keyboard] show_layout, and then only while the display names two layouts or more.
TEST_F(Card, TheActiveKeyboardLayoutIsNamedWhereThereAreSeveral) {
    // Looks the label up by its style class among the direct children of the entry's frame. Null
    // means that the label was never built, which differs from a label that is there but hidden.
    const auto layout_label = [this]() -> Gtk::Label* {
        for (auto* child = entry().field.frame->get_first_child(); child; child = child->get_next_sibling())
            if (child->has_css_class(layout_css_class)) return dynamic_cast<Gtk::Label*>(child);
        return nullptr;
    };
    start(alice_and_bob, two_sessions);
    EXPECT_EQ(layout_label(), nullptr) << "shown without the setting";
    start_with(alice_and_bob, two_sessions,
               [](LoginInputs& inputs, LoginServices&) { inputs.config.keyboard.show_layout = true; });
    // Looked up again because the second start built a new screen with widgets of its own.
    auto* label = layout_label();
    ASSERT_NE(label, nullptr);
    EXPECT_FALSE(label->get_visible()) << "the test display has one layout";

    struct Case {
        std::vector<std::string> layouts;
        unsigned active;
        const char* shown;  // null: hidden
    };
    // "German" and "German (no dead keys)" both give DE, while "English (US)" gives US. A name
    // without a known code, such as Klingon, is cut to its first three letters. Index 7 with two
    // names still shows DE rather than nothing, and fewer than two layouts hide the label.
    const Case cases[] = {
        {{"English (US)", "German"}, 0, "US"},
        {{"English (US)", "German"}, 1, "DE"},
        {{"English (US)", "German (no dead keys)"}, 1, "DE"},
        {{"English (US)", "German"}, 7, "DE"},  // a group the display did not name
        {{"English (US)", "Klingon"}, 1, "Kli"},
        {{"German"}, 0, nullptr},
        {{}, 0, nullptr},
    };
    for (const auto& c : cases) {
        // One label serves all the cases, so the last two also show that a label already visible
        // is hidden again.
        show_layout(*label, c.layouts, c.active);
        EXPECT_EQ(label->get_visible(), c.shown != nullptr) << c.active;
        if (c.shown) {
            EXPECT_EQ(label->get_text(), c.shown);
        }
    }
    // The last case left the label hidden. The tooltip gives the layout's full name where the
    // label has room for the short one.
    show_layout(*label, {"English (US)", "German"}, 1);
    EXPECT_EQ(label->get_tooltip_text(), "Keyboard layout German");
}

// The greeting's label, or null.
Gtk::Label* greeting_label(Gtk::Widget& card) {
    // Looks at direct children only, so a greeting nested deeper in the card would count as
    // absent.
    for (auto* child = card.get_first_child(); child; child = child->get_next_sibling())
        if (child->has_css_class("login-greeting")) return dynamic_cast<Gtk::Label*>(child);
    return nullptr;
}

TEST_F(Card, AGreetingShowsAtTheTopOnlyWhenConfigured) {
    start(alice_and_bob, two_sessions);
    EXPECT_EQ(greeting_label(*app->widgets().card), nullptr);

    start_with(alice_and_bob, two_sessions,
               [](LoginInputs& inputs, LoginServices&) { inputs.config.greeting.text = "Lab 4\nAsk Ana for a key"; });
    auto* greeting = greeting_label(*app->widgets().card);
    ASSERT_NE(greeting, nullptr);
    // The line break from the configuration has to reach the label unchanged.
    EXPECT_EQ(greeting->get_text(), "Lab 4\nAsk Ana for a key");
    EXPECT_EQ(app->widgets().card->get_first_child(), greeting);
}

namespace {

// The card's lists as the person picks in them: the pick reaches the screen as the drop-down's own
// message does.
class Picking : public LoginScreen {
protected:
    // The users are taken by value and moved on, so a test can pass its own list without touching
    // the shared default.
    void start_offering(bool other, bool command, std::vector<discovery::UserEntry> users = alice_and_bob) {
        start_with(std::move(users), two_sessions, [&](LoginInputs& inputs, LoginServices&) {
            inputs.config.user.other = other;
            inputs.config.sessions.command_entry = command;
            inputs.config.sessions.environment = {"LANG=C.UTF-8"};
        });
        // Drops what the screen sent itself while it was being built, its own AutoStart among it,
        // and then sends a single one by hand. Without the clearing, the next deliver() would
        // start a second time.
        to_self.clear();
        send(msg::AutoStart{});
    }

    // Hands the screen what its widgets sent, once they have sent something.
    void deliver() {
        // Widget signals arrive through the main loop, so the messages are not there yet when the
        // widget call returns. A failed assertion leaves just this function, and the test itself
        // goes on.
        ASSERT_TRUE(run_until([&] { return !to_self.empty(); }));
        // The mailbox hands over one message a turn.
        while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
        // The exchange empties to_self before the first message is handled. Messages sent during
        // the handling then wait for the next deliver() and do not change the list being walked.
        for (auto& message : std::exchange(to_self, {})) send(std::move(message));
    }
    void pick(Gtk::DropDown& list, guint position) {
        // The drop-down reports changes only: choosing the position already selected would send
        // nothing, and the wait in deliver() would fail.
        list.set_selected(position);
        deliver();
    }
    void type_and_enter(Gtk::Entry& line, const char* text) {
        line.set_text(text);
        g_signal_emit_by_name(line.gobj(), "activate");  // as Enter does
        deliver();
    }
    void type_and_enter(const AnswerProbe& line, const char* text) {
        line.set_text(text);
        line.activate();
        deliver();
    }
    // greetd asks for the password of the attempt under way and accepts it.
    void answer_password() {
        prompt(AuthPrompt::Kind::Secret, "Password:");
        type_and_enter(entry(), "hunter2");
        // requests() hands over what was sent since the last call and empties the list, so this
        // also proves that nothing besides the answer went to greetd.
        EXPECT_EQ(requests(), (std::vector<Request>{req::PostAuthMessageResponse{greetd::SecretText("hunter2")}}));
        send(msg::Outcome{AuthSuccess{}});
    }

    // Searches the whole window with a stack of widgets still to visit and picks the list by its
    // tooltip. It returns null when there is none; the tests dereference the result directly and
    // must therefore know that the list exists.
    Gtk::DropDown* drop_down(const char* tooltip) {
        std::vector<Gtk::Widget*> pending{&window};
        while (!pending.empty()) {
            auto* widget = pending.back();
            pending.pop_back();
            if (auto* list = dynamic_cast<Gtk::DropDown*>(widget); list && list->get_tooltip_text() == tooltip)
                return list;
            for (auto* child = widget->get_first_child(); child != nullptr; child = child->get_next_sibling())
                pending.push_back(child);
        }
        return nullptr;
    }
    // Returns copies of the entries in list order, or nothing when the model is not a plain string
    // list.
    static std::vector<std::string> names(Gtk::DropDown& list) {
        const auto model = std::dynamic_pointer_cast<Gtk::StringList>(list.get_model());
        std::vector<std::string> out;
        for (guint i = 0; model && i < model->get_n_items(); ++i) out.emplace_back(model->get_string(i));
        return out;
    }
    // The natural width with no height given (-1). The two baselines have no use here and share
    // one variable.
    int card_width() {
        int minimum = 0, natural = 0, ignored = 0;
        app->widgets().card->measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, ignored, ignored);
        return natural;
    }
};

}  // namespace

TEST_F(Picking, TheListsEndWithATypedChoiceOnlyWhenAsked) {
    start_offering(false, false);
    EXPECT_EQ(names(*drop_down("User")), (std::vector<std::string>{"Alice A", "Bob"}));
    EXPECT_EQ(names(*drop_down("Session")), (std::vector<std::string>{"Sway", "Weston"}));
    // Without the setting the command line is not built at all; with it, the line exists but its
    // band stays closed until "Command…" is picked.
    EXPECT_EQ(app->widgets().command_entry, nullptr);

    start_offering(true, true);
    EXPECT_EQ(names(*drop_down("User")), (std::vector<std::string>{"Alice A", "Bob", "Other\u2026"}));
    EXPECT_EQ(names(*drop_down("Session")), (std::vector<std::string>{"Sway", "Weston", "Command\u2026"}));
    ASSERT_NE(app->widgets().command_entry, nullptr);
    EXPECT_FALSE(app->widgets().command_band->get_reveal_child());

    // One account is a plain name, unless another may be typed.
    start_offering(true, false, {user("alice", "Alice A", 1000)});
    // A single account has a drop-down here just because "Other…" gives it a second entry.
    EXPECT_EQ(names(*drop_down("User")), (std::vector<std::string>{"Alice A", "Other\u2026"}));
}

TEST_F(Picking, OtherAsksForTheNameAndAListedAccountTakesOverAgain) {
    start_offering(true, false);
    EXPECT_EQ(requests(), (std::vector<Request>{req::CreateSession{"alice"}}));
    prompt(AuthPrompt::Kind::Secret, "Password:");
    auto& accounts = *drop_down("User");

    // Position 2 is "Other…", right after the two accounts. Picking it gives up Alice's running
    // attempt, and no new one begins until a name is entered, hence Idle with a readable username
    // line.
    pick(accounts, 2);
    EXPECT_EQ(requests(), (std::vector<Request>{req::CancelSession{}}));
    EXPECT_EQ(app->phase(), Phase::Idle);
    EXPECT_EQ(placeholder(), "Username");
    EXPECT_TRUE(entry().get_visibility());
    EXPECT_TRUE(entry().get_sensitive());
    type_and_enter(entry(), "mallory");
    EXPECT_EQ(requests(), (std::vector<Request>{req::CreateSession{"mallory"}}));
    prompt(AuthPrompt::Kind::Secret, "Password:");
    type_and_enter(entry(), "guess");
    (void)requests();
    // A refusal after a typed name cancels the attempt and returns to the name, not to the
    // password, and the name is forgotten.
    send(msg::Error{"Login incorrect"});
    EXPECT_EQ(requests(), (std::vector<Request>{req::CancelSession{}}));
    EXPECT_EQ(status_text(), "Login incorrect");
    EXPECT_EQ(app->phase(), Phase::Idle);
    EXPECT_EQ(placeholder(), "Username") << "the refused name was kept as the account";
    EXPECT_EQ(app->username(), "");

    // A listed account starts its attempt at once. No CancelSession comes first, because the
    // refusal above has already ended the last attempt. The entry is masked even before greetd has
    // asked for the password.
    pick(accounts, 1);
    EXPECT_EQ(requests(), (std::vector<Request>{req::CreateSession{"bob"}}));
    EXPECT_EQ(placeholder(), "Password");
    EXPECT_FALSE(entry().get_visibility());
    prompt(AuthPrompt::Kind::Secret, "Password:");

    pick(accounts, 2);
    EXPECT_EQ(requests(), (std::vector<Request>{req::CancelSession{}}));
    // The blanks are part of what was typed, and " carol " must reach greetd with both of them.
    type_and_enter(entry(), " carol ");
    EXPECT_EQ(requests(), (std::vector<Request>{req::CreateSession{" carol "}})) << "not sent as typed";
    answer_password();
    const auto start = start_request();
    ASSERT_TRUE(start);
    // The session list was never touched, so its first entry starts.
    EXPECT_EQ(start->cmd, std::vector<std::string>{"sway"});
}

TEST_F(Picking, ATypedCommandStartsAfterLoginOrIsRefusedWithATextInstead) {
    // In the first case the shell quoting is resolved: the quotes keep my config together as one
    // word, and the backslash before the percent sign goes, which leaves four words. Blanks alone
    // give no command and an open quote gives no complete one, so those cases are refused.
    const struct {
        const char* typed;
        std::vector<std::string> started;  // none: refused
        const char* refusal;
    } cases[] = {
        {"sway --debug 'my config' \\%U", {"sway", "--debug", "my config", "%U"}, ""},
        {"  ", {}, empty_command_text},
        {"sway -c 'my config", {}, open_quote_command_text},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        start_offering(false, true);
        (void)requests();
        // Measured before the command line appears, so that the comparison below covers opening
        // the band as well as the long text.
        const int width = card_width();
        auto& sessions = *drop_down("Session");
        auto& command = *app->widgets().command_entry;
        pick(sessions, 2);
        EXPECT_TRUE(app->widgets().command_band->get_reveal_child());
        // Choosing to type a command concerns the session alone, so Alice's login attempt goes on
        // without a request to greetd.
        EXPECT_TRUE(requests().empty());
        // Enter in this line starts nothing yet: answer_password() below still finds the password
        // answer as the one request sent.
        type_and_enter(command, c.typed);
        command.set_text(std::string(c.typed) + std::string(300, ' '));  // the card keeps its width
        EXPECT_EQ(card_width(), width);
        // Takes the 300 blanks away again, so the login below runs with the case's own text.
        command.set_text(c.typed);
        answer_password();
        // The refusal comes after greetd has accepted the password, so the session it holds has to
        // be cancelled before the screen goes back to Idle.
        if (c.started.empty()) {
            EXPECT_EQ(requests(), (std::vector<Request>{req::CancelSession{}}));
            EXPECT_EQ(status_text(), c.refusal);
            EXPECT_TRUE(status_is_error());
            EXPECT_EQ(app->phase(), Phase::Idle);
            continue;
        }
        const auto start = start_request();
        ASSERT_TRUE(start);
        EXPECT_EQ(start->cmd, c.started);
        EXPECT_EQ(start->env, std::vector<std::string>{"LANG=C.UTF-8"});
    }

    // A listed session chosen again hides the line and is the one started.
    start_offering(false, true);
    (void)requests();
    auto& sessions = *drop_down("Session");
    pick(sessions, 2);
    // The hidden line keeps a valid command that differs from Weston's, so starting sway below
    // would reveal that the leftover text had won over the list.
    app->widgets().command_entry->set_text("sway");
    pick(sessions, 1);
    EXPECT_FALSE(app->widgets().command_band->get_reveal_child());
    answer_password();
    const auto start = start_request();
    ASSERT_TRUE(start);
    EXPECT_EQ(start->cmd, (std::vector<std::string>{"weston", "--shell=kiosk"}));
}

namespace {

// Every test gets a folder of its own for the choices file, and successive runs of the screen
// within a test share it.
class Remembering : public LoginScreen {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so it needs a writable string, and dir may
        // be set only after the call has succeeded.
        std::string pattern = (fs::temp_directory_path() / "glimgate-remember-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        // Gives the owner full rights first, since a folder without write permission could not be
        // emptied. This call throws when the folder is missing, so a test that removes it must put
        // it back.
        fs::permissions(dir, fs::perms::owner_all);
        fs::remove_all(dir);
    }

    void start_remembering(bool enabled = true) {
        start_with(alice_and_bob, two_sessions, [&](LoginInputs& inputs, LoginServices&) {
            inputs.config.remember.enabled = enabled;
            inputs.config.remember.directory = dir.string();
        });
    }

    // Logs in as the selected account up to greetd's acceptance of the session.
    void log_in() {
        send(msg::AutoStart{});
        prompt(AuthPrompt::Kind::Secret, "Password:");
        entry().set_text("hunter2");
        send(msg::Submit{});
        send(msg::Outcome{AuthSuccess{}});
    }

    // A missing file also reads as an empty string, so comparing with "" covers both no file and
    // an empty one.
    std::string file_text() {
        std::ifstream in(dir / state::choices_file_name);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Acts as a new start of the greeter: the app, its worker and the waiting messages go, and
    // what is known afterwards can come only from the folder.
    void restart() {
        app.reset();
        worker.reset();
        to_self.clear();
        start_remembering();
    }

    fs::path dir;
};

}  // namespace

TEST_F(Remembering, TheNextRunPreselectsTheLastAccountAndItsSession) {
    start_remembering();
    send(msg::UserSelected{1});
    send(msg::SessionSelected{1});
    log_in();
    EXPECT_EQ(file_text(), "") << "written before greetd accepted the session";
    send(msg::SessionStarted{});
    EXPECT_EQ(sessions_started, 1);
    // A header line comes first, then the last account, then a line with account and session id,
    // the fields separated by tabs.
    EXPECT_EQ(file_text(), "glimgate remembered choices 1\nuser\tbob\nsession\tbob\tweston\n");
    EXPECT_EQ(file_text().find("hunter2"), std::string::npos);

    restart();
    EXPECT_EQ(app->username(), "bob");
    EXPECT_EQ(app->selected_session(), 1u);
    EXPECT_EQ(app->widgets().session_drop_down->get_selected(), 1u);
    // The typing of the last run may still arrive; only the one AutoStart matters.
    ASSERT_EQ(std::count_if(to_self.begin(), to_self.end(),
                            [](const AppMsg& m) { return std::holds_alternative<msg::AutoStart>(m); }),
              1);
    send(msg::AutoStart{});
    // The preselected account starts its login by itself, with no pick in the list.
    EXPECT_EQ(requests(), (std::vector<Request>{req::CreateSession{"bob"}}));

    // Alice has no session of her own yet: she gets the configured default, not Bob's; Bob's comes
    // back with him.
    send(msg::UserSelected{0});
    EXPECT_EQ(app->selected_session(), 0u);
    EXPECT_EQ(app->widgets().session_drop_down->get_selected(), 0u);
    // Going to Alice and back must not overwrite Bob's remembered session with the default that
    // was shown for her.
    send(msg::UserSelected{1});
    EXPECT_EQ(app->selected_session(), 1u);
    EXPECT_EQ(app->widgets().session_drop_down->get_selected(), 1u);
}

// With a typed name, anyone at the screen could type names and watch the session list: it shows
// "Last used" and nothing about the account until greetd has accepted it.
TEST_F(Remembering, ATypedNameRevealsNothingAndResolvesOnlyWhenTheSessionStarts) {
    const std::vector<std::string> sway{"sway"};
    const std::vector<std::string> weston{"weston", "--shell=kiosk"};
    // Position 0 is the added "Last used" entry, so the installed sessions move down by one and 2
    // means Weston.
    const struct {
        const char* name;
        const char* typed;
        std::optional<guint> picked;  // drop-down position picked before typing the name
        std::vector<std::string> started;
    } cases[] = {
        {"remembered session", "bob", std::nullopt, sway},
        {"no remembered session: the configured default", "carol", std::nullopt, weston},
        {"remembered session no longer installed: the default", "dave", std::nullopt, weston},
        {"picked by hand", "bob", 2, weston},
        {"picked by hand, then last used again", "bob", 0, sway},
    };
    {
        // Bob's remembered session is sway while the configured default below is weston, so the
        // started command tells which of the two was used. Dave's session id matches no installed
        // session.
        std::ofstream(dir / state::choices_file_name)
            << "glimgate remembered choices 1\nuser\tbob\nsession\tbob\tsway\nsession\tdave\tgone\n";
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app.reset();
        worker.reset();
        // Without a user list the screen asks for a name from the beginning.
        start_with({}, two_sessions, [&](LoginInputs& inputs, LoginServices&) {
            inputs.config.remember.enabled = true;
            inputs.config.remember.directory = dir.string();
            inputs.config.sessions.default_id = "weston";
        });
        auto& drop_down = *app->widgets().session_drop_down;
        const auto names = std::dynamic_pointer_cast<Gtk::StringList>(drop_down.get_model());
        ASSERT_TRUE(names);
        ASSERT_EQ(names->get_n_items(), 3u);
        EXPECT_EQ(names->get_string(0), last_used_text);
        EXPECT_EQ(drop_down.get_selected(), 0u);
        if (c.picked) {
            // Picks Weston first in both cases, so that a following 0 is a real return to "Last
            // used" and not just the untouched starting state.
            send(msg::SessionSelected{2});
            send(msg::SessionSelected{*c.picked});
        }
        // Compared again once the password has been sent: a selection that moved for some names
        // and not for others would tell which accounts have a remembered session.
        const guint shown_before = drop_down.get_selected();
        entry().set_text(c.typed);
        send(msg::Submit{});
        EXPECT_EQ(requests(), (std::vector<Request>{req::CreateSession{c.typed}}));
        prompt(AuthPrompt::Kind::Secret, "Password:");
        entry().set_text("hunter2");
        send(msg::Submit{});
        EXPECT_EQ(drop_down.get_selected(), shown_before) << "the list changed before the account logged in";
        // Clears the requests of the conversation, so that the next check sees just what the
        // accepted login causes.
        requests();
        send(msg::Outcome{AuthSuccess{}});
        const auto start = start_request();
        ASSERT_TRUE(start);
        EXPECT_EQ(start->cmd, c.started);
    }
}

TEST_F(Remembering, AnUnlistedNameIsRememberedOnlyOnceItsSessionStarted) {
    start_with(alice_and_bob, two_sessions, [&](LoginInputs& inputs, LoginServices&) {
        inputs.config.remember.enabled = true;
        inputs.config.remember.directory = dir.string();
        inputs.config.user.other = true;
    });
    send(msg::AutoStart{});
    prompt(AuthPrompt::Kind::Secret, "Password:");
    // Position 2 is "Other…", after the two listed accounts, and turns the entry into the name
    // line.
    send(msg::UserSelected{2});
    // The first round ends in a refusal, which brings the name line back for the second. The
    // second stops after the password, so the success below belongs to carol, and mallory must not
    // turn up in the file.
    for (const char* name : {"mallory", "carol"}) {
        entry().set_text(name);
        send(msg::Submit{});
        prompt(AuthPrompt::Kind::Secret, "Password:");
        entry().set_text("hunter2");
        send(msg::Submit{});
        if (std::string(name) == "mallory") send(msg::Error{"Login incorrect"});
    }
    send(msg::Outcome{AuthSuccess{}});
    EXPECT_EQ(file_text(), "");
    send(msg::SessionStarted{});
    // Carol had nothing remembered and nobody picked a session, so the first one in the list was
    // started and stored.
    EXPECT_EQ(file_text(), "glimgate remembered choices 1\nuser\tcarol\nsession\tcarol\tsway\n");
}

TEST_F(Remembering, WithoutRememberingATypedNameGetsThePlainSessionList) {
    start_with({}, two_sessions, [&](LoginInputs&, LoginServices&) {});
    const auto names = std::dynamic_pointer_cast<Gtk::StringList>(app->widgets().session_drop_down->get_model());
    ASSERT_TRUE(names);
    // Just the two installed sessions: the "Last used" entry would have made three.
    EXPECT_EQ(names->get_n_items(), 2u);
    EXPECT_EQ(names->get_string(0), "Sway");
}

TEST_F(Remembering, NothingIsReadOrWrittenUnlessEnabled) {
    { std::ofstream(dir / state::choices_file_name) << "glimgate remembered choices 1\nuser\tbob\n"; }
    // The planted file names bob, so starting with alice shows that it was not read, and its
    // unchanged text after a complete login shows that it was not written.
    start_remembering(false);
    EXPECT_EQ(app->username(), "alice");
    log_in();
    send(msg::SessionStarted{});
    EXPECT_EQ(file_text(), "glimgate remembered choices 1\nuser\tbob\n");
}

TEST_F(Remembering, DoubtfulFilesAreIgnoredAndReplacedAfterTheNextLogin) {
    // The damaged file lacks the header line. The foreign one is well formed but belongs to
    // another user id, so its owner is the reason to ignore it.
    const struct {
        const char* name;
        std::function<void(const fs::path&)> plant;
    } cases[] = {
        {"damaged", [](const fs::path& file) { std::ofstream(file) << "user\tbob\n"; }},
        {"foreign",
         [](const fs::path& file) {
             std::ofstream(file) << "glimgate remembered choices 1\nuser\tbob\nsession\tbob\tweston\n";
             // A failed assertion in a lambda ends only the lambda, but it still marks the test as
             // failed.
             ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name) == "foreign" && ::geteuid() != 0) continue;  // needs root to give the file away
        // By the second case the file holds Alice's valid choices from the first, so each case
        // starts without one.
        fs::remove_all(dir / state::choices_file_name);
        c.plant(dir / state::choices_file_name);
        restart();
        EXPECT_EQ(app->username(), "alice");
        EXPECT_EQ(app->selected_session(), 0u);
        log_in();
        send(msg::SessionStarted{});
        // The new file replaces the doubtful one as a whole: nothing of bob is carried over.
        EXPECT_EQ(file_text(), "glimgate remembered choices 1\nuser\talice\nsession\talice\tsway\n");
    }
}

TEST_F(Remembering, AStateFolderThatCannotBeWrittenNeverHoldsUpTheSession) {
    fs::remove_all(dir);
    start_remembering();  // no folder at all: nothing remembered, nothing can be written
    log_in();
    // The write fails here because the folder is missing, and the session must still count as
    // started.
    send(msg::SessionStarted{});
    EXPECT_EQ(sessions_started, 1);
    EXPECT_FALSE(fs::exists(dir)) << "the greeter made its own state folder";
    // TearDown sets permissions on this folder and would throw if it were still missing.
    fs::create_directory(dir);
}
