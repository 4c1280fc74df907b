// Drives the login screen by messages alone and reads back its widgets and the
// requests it queued for the worker.

#include "login/app.hpp"

#include "login_screen_fixture.hpp"

#include <chrono>
#include <csignal>
#include <optional>
#include <utility>

using namespace glimgate;
using namespace glimgate::login;
using namespace glimgate::testing;
namespace req = greetd::request;
using greetd::Request;
using greetd::SecretText;
using namespace std::string_literals;

// Follows one login from the first request to the started session. send hands the screen one
// message as if it had arrived, and requests() returns what was queued since its last call and
// empties the queue, so each comparison covers just the steps in between.
TEST_F(LoginScreen, PreselectedAccountLogsInThroughTheWholeConversation) {
    start(alice_and_bob, two_sessions);
    EXPECT_EQ(app->phase(), Phase::Busy);
    EXPECT_FALSE(entry().get_sensitive());
    EXPECT_FALSE(entry().get_visibility());
    EXPECT_EQ(placeholder(), "Password");
    // With an account preselected the screen posts AutoStart to itself. The fixture holds it back
    // in to_self, and the tests deliver it by hand with send.
    ASSERT_EQ(to_self.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<msg::AutoStart>(to_self[0]));

    send(msg::AutoStart{});
    EXPECT_EQ(requests(), (std::vector<Request>{req::CreateSession{"alice"}}));
    EXPECT_TRUE(spinning());

    prompt(AuthPrompt::Kind::Secret, "Password:");
    EXPECT_EQ(app->phase(), Phase::Prompting);
    EXPECT_EQ(placeholder(), "Password:");
    EXPECT_FALSE(entry().get_visibility());
    EXPECT_TRUE(entry().get_sensitive());
    EXPECT_FALSE(spinning());

    // Picking a session in the middle of a prompt sends nothing to greetd. The choice is only used
    // later, when StartSession carries weston's command and names.
    send(msg::SessionSelected{1});
    entry().set_text("hunter2");
    send(msg::Submit{});
    send(msg::Submit{});  // arrives while busy: ignored
    EXPECT_EQ(requests(), (std::vector<Request>{req::PostAuthMessageResponse{SecretText("hunter2")}}));
    // The typed answer is gone from the entry as soon as it has been sent.
    EXPECT_EQ(entry().get_text(), "");
    EXPECT_EQ(app->phase(), Phase::Busy);

    send(msg::Outcome{AuthSuccess{}});
    EXPECT_EQ(app->phase(), Phase::Starting);
    EXPECT_EQ(status().get_text(), "Starting session\u2026");
    // The command and the environment both come from the session picked above, not from the first
    // one in the list.
    EXPECT_EQ(requests(),
              (std::vector<Request>{req::StartSession{
                  {"weston", "--shell=kiosk"},
                  {"XDG_SESSION_TYPE=wayland", "XDG_SESSION_DESKTOP=weston", "XDG_CURRENT_DESKTOP=weston"}}}));
    send(msg::Cancel{});  // Escape does nothing while starting
    send(msg::UserSelected{1});
    // Neither Escape nor another account may queue a cancel here, as greetd has already been told
    // to start the session.
    EXPECT_TRUE(requests().empty());
    EXPECT_TRUE(spinning());

    send(msg::SessionStarted{});
    EXPECT_EQ(sessions_started, 1);
}

TEST_F(LoginScreen, ConfiguredEnvironmentGoesWithTheStartRequest) {
    start_with(alice_and_bob, two_sessions, [](LoginInputs& inputs, LoginServices&) {
        // The second item has a space in its name and must be missing from the request; the valid
        // one is appended after the three XDG variables.
        inputs.config.sessions.environment = {"XKB_DEFAULT_LAYOUT=de", "NOT VALID=1"};
    });
    send(msg::AutoStart{});
    prompt(AuthPrompt::Kind::Secret, "Password:");
    send(msg::Submit{});
    // Throws away the requests of the login itself, so that only what follows the success is
    // looked at.
    requests();
    send(msg::Outcome{AuthSuccess{}});
    const auto start = start_request();
    // Has to hold before the request is dereferenced below.
    ASSERT_TRUE(start);
    EXPECT_EQ(start->env, (std::vector<std::string>{"XDG_SESSION_TYPE=wayland", "XDG_SESSION_DESKTOP=sway",
                                                    "XDG_CURRENT_DESKTOP=sway", "XKB_DEFAULT_LAYOUT=de"}));
}

TEST_F(LoginScreen, FailureShowsTheVerdictShakesAndWaitsForThePerson) {
    start(alice_and_bob, two_sessions);
    send(msg::AutoStart{});
    prompt(AuthPrompt::Kind::Secret, "Password:");
    send(msg::Submit{});
    requests();

    // The raw PAM text is not shown as it came: the card turns it into a plain verdict.
    send(msg::Error{"pam_authenticate: AUTH_ERR"});
    EXPECT_EQ(status().get_text(), "Login incorrect");
    EXPECT_TRUE(status_is_error());
    EXPECT_EQ(app->phase(), Phase::Idle);
    EXPECT_EQ(placeholder(), "Password");
    EXPECT_TRUE(entry().get_sensitive());
    EXPECT_FALSE(spinning());
    EXPECT_EQ(requests(), (std::vector<Request>{req::CancelSession{}})) << "greetd is not asked again by itself";

    auto& card = *app->widgets().card;
    // The class must be there about 60 ms after the failure and gone again by about 560 ms, so a
    // change to the length of the shake has to stay within these two moments.
    run_for(std::chrono::milliseconds(60));
    EXPECT_TRUE(card.has_css_class("shake"));
    run_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(card.has_css_class("shake"));
    EXPECT_EQ(status().get_text(), "Login incorrect") << "the verdict stays until the person acts";
    EXPECT_TRUE(requests().empty());

    // The first key begins the next attempt, with a clean card.
    entry().set_text("h");
    // set_text stands for the key press and Edited for the message it causes; in Idle the first
    // edit is what begins the next attempt.
    send(msg::Edited{});
    EXPECT_EQ(requests(), (std::vector<Request>{req::CreateSession{"alice"}}));
    EXPECT_EQ(status().get_text(), "");
    EXPECT_FALSE(status_is_error());
    EXPECT_EQ(entry().get_text_length(), 1) << "the key stays for greetd's question";
    prompt(AuthPrompt::Kind::Secret, "Password:");
    send(msg::Submit{});
    requests();

    // An empty error text neither shakes nor keeps the error style, and asks nothing either.
    const int shakes_before = shakes;
    // The failed request is still cancelled, although there is nothing to show.
    send(msg::Error{""});
    EXPECT_FALSE(status_is_error());
    EXPECT_EQ(requests(), (std::vector<Request>{req::CancelSession{}}));
    // 60 ms is the time at which the shake was visible above, so a wrong one would have been
    // counted by now.
    run_for(std::chrono::milliseconds(60));
    EXPECT_EQ(shakes, shakes_before);
}

TEST_F(LoginScreen, EveryTextOfTheAttemptStaysInOrderUntilTheNextAttempt) {
    start(alice_and_bob, two_sessions);
    send(msg::AutoStart{});
    requests();

    prompt(AuthPrompt::Kind::Info, "Your password expires soon");
    // A notice needs no answer from the person, so the screen acknowledges it at once with an
    // empty optional. greetd then goes on to its next question, and the phase stays Busy until
    // that comes.
    EXPECT_EQ(requests(), (std::vector<Request>{req::PostAuthMessageResponse{std::nullopt}}));
    EXPECT_EQ(app->phase(), Phase::Busy);
    prompt(AuthPrompt::Kind::Secret, "Password:");
    EXPECT_EQ(status().get_text(), "Your password expires soon");
    EXPECT_FALSE(status_is_error());
    send(msg::Submit{});
    prompt(AuthPrompt::Kind::Visible, "Token:");
    // A new question does not clear earlier notices; they belong to the attempt and not to a
    // single prompt.
    EXPECT_EQ(status().get_text(), "Your password expires soon");
    EXPECT_TRUE(entry().get_visibility());
    send(msg::Submit{});
    requests();

    prompt(AuthPrompt::Kind::Error, "The account is locked due to 3 failed logins.");
    EXPECT_TRUE(status_is_error());
    // An error notice is acknowledged just like an info notice. It does not end the attempt, only
    // msg::Error does.
    EXPECT_EQ(requests(), (std::vector<Request>{req::PostAuthMessageResponse{std::nullopt}}));
    prompt(AuthPrompt::Kind::Error, "(2 minutes left to unlock)");
    requests();
    send(msg::Error{"pam_authenticate: AUTH_ERR"});
    // One text per line in the order of arrival, with the verdict added last and not in place of
    // the reasons before it.
    const std::string all =
        "Your password expires soon\nThe account is locked due to 3 failed logins.\n(2 minutes left to unlock)\n"
        "Login incorrect";
    EXPECT_EQ(status_text(), all);
    EXPECT_TRUE(status_is_error());
    run_for(std::chrono::milliseconds(100));
    EXPECT_EQ(status_text(), all);

    EXPECT_EQ(requests(), (std::vector<Request>{req::CancelSession{}}));
    send(msg::Submit{});  // Enter begins the next attempt
    EXPECT_EQ(status().get_text(), "");
    EXPECT_EQ(requests(), (std::vector<Request>{req::CreateSession{"alice"}}));
}

TEST_F(LoginScreen, EmptyAnswerIsSentAsAnEmptyString) {
    start(alice_and_bob, two_sessions);
    send(msg::AutoStart{});
    requests();
    prompt(AuthPrompt::Kind::Secret, "Password:");
    send(msg::Submit{});
    // SecretText() is an answer that happens to be empty. It must not turn into std::nullopt,
    // which is what acknowledges a notice.
    EXPECT_EQ(requests(), (std::vector<Request>{req::PostAuthMessageResponse{SecretText()}}));
}

TEST_F(LoginScreen, SwitchingUserCancelsAndAsksForTheNewOne) {
    start(alice_and_bob, two_sessions);
    send(msg::AutoStart{});
    // Leaves an error text on the card, so the switch below can show that it is cleared for the
    // new account.
    prompt(AuthPrompt::Kind::Error, "old notice");
    requests();
    // None of these three picks may end the running attempt: the current index, one past the two
    // accounts, and GTK's value for no selection.
    send(msg::UserSelected{0});  // already selected
    send(msg::UserSelected{7});  // out of range
    send(msg::UserSelected{GTK_INVALID_LIST_POSITION});
    EXPECT_TRUE(requests().empty());
    send(msg::UserSelected{1});
    EXPECT_EQ(app->username(), "bob");
    EXPECT_EQ(status().get_text(), "");
    EXPECT_FALSE(status_is_error());
    // The order matters: alice's session has to be cancelled before one is created for bob.
    EXPECT_EQ(requests(), (std::vector<Request>{req::CancelSession{}, req::CreateSession{"bob"}}));
    EXPECT_EQ(app->phase(), Phase::Busy);
}

TEST_F(LoginScreen, TypedUserNameModeSendsNamesAsTyped) {
    // With an empty user list there is nobody to log in by itself, so the screen starts in Idle,
    // asks for a name and posts no AutoStart.
    start({}, two_sessions);
    EXPECT_EQ(app->phase(), Phase::Idle);
    EXPECT_EQ(placeholder(), "Username");
    EXPECT_TRUE(entry().get_visibility());
    EXPECT_TRUE(entry().get_sensitive());
    EXPECT_TRUE(to_self.empty());

    send(msg::Submit{});  // empty entry: nothing happens
    EXPECT_TRUE(requests().empty());
    entry().set_text("typo");
    send(msg::Cancel{});  // Escape in Idle clears the text and sends nothing
    EXPECT_EQ(entry().get_text(), "");
    EXPECT_TRUE(requests().empty());

    entry().set_text(" bob ");
    send(msg::Submit{});
    // The spaces around the name are sent along, as trimming could turn it into another account's
    // name.
    EXPECT_EQ(requests(), (std::vector<Request>{req::CreateSession{" bob "}}));
    EXPECT_EQ(app->phase(), Phase::Busy);

    prompt(AuthPrompt::Kind::Secret, "Password:");
    send(msg::Cancel{});  // Escape while prompting resets to the user name
    EXPECT_EQ(app->phase(), Phase::Idle);
    EXPECT_EQ(placeholder(), "Username");
    // The name belongs to the ended attempt. The next one has to be typed again, so it is
    // forgotten together with the prompt.
    EXPECT_EQ(app->username(), "");
    EXPECT_EQ(requests(), (std::vector<Request>{req::CancelSession{}}));

    // An answer to the attempt Escape ended changes nothing.
    prompt(AuthPrompt::Kind::Secret, "Password:");
    // The prompt just sent would normally change the phase to Prompting and the placeholder to its
    // text.
    EXPECT_EQ(app->phase(), Phase::Idle);
    EXPECT_EQ(placeholder(), "Username");

    entry().set_text("bob");
    send(msg::Submit{});
    requests();
    send(msg::Error{"Cannot reach greetd: $GREETD_SOCK is not set: glimgate must be launched by greetd"});
    EXPECT_EQ(app->phase(), Phase::Idle);
    EXPECT_TRUE(status_is_error());
    // With typed names a failure leads back to the user name and not to a password.
    EXPECT_EQ(placeholder(), "Username");
}

TEST_F(LoginScreen, WithoutSessionsNothingCanStart) {
    start({}, {});
    // A login could not end in a session, so the entry is closed and the reason stays on the card,
    // even when Submit arrives anyway.
    EXPECT_FALSE(entry().get_sensitive());
    EXPECT_EQ(status().get_text(), "No session found: cannot log in");
    EXPECT_TRUE(status_is_error());
    send(msg::Submit{});
    EXPECT_EQ(status().get_text(), "No session found: cannot log in");
    EXPECT_TRUE(requests().empty());

    send(msg::Outcome{AuthSuccess{}});  // answers nothing the screen asked
    EXPECT_EQ(status().get_text(), "No session found: cannot log in");
    EXPECT_TRUE(requests().empty());
    EXPECT_EQ(app->phase(), Phase::Idle);
}

// A list with accounts would normally make AutoStart create a session. Without anything to start,
// it has to leave Busy instead, or the spinner would turn for an answer that was never asked for.
TEST_F(LoginScreen, UserListWithoutSessionsFallsIdleOnAutoStart) {
    start(alice_and_bob, {});
    send(msg::AutoStart{});
    EXPECT_EQ(app->phase(), Phase::Idle);
    EXPECT_TRUE(requests().empty());
    EXPECT_FALSE(spinning());
}

TEST_F(LoginScreen, GoneWorkerIsReportedOnTheCard) {
    start({}, two_sessions);
    // Takes away the receiving end, so the request that Submit makes cannot be delivered.
    worker.reset();
    entry().set_text("alice");
    send(msg::Submit{});
    EXPECT_EQ(status().get_text(), "Cannot reach greetd");
    EXPECT_TRUE(status_is_error());
    // No answer can come for a request that was not delivered, so the screen must not stay Busy.
    EXPECT_EQ(app->phase(), Phase::Idle);
}

TEST_F(LoginScreen, SpinnerFollowsThePhaseAfterEveryMessage) {
    start(alice_and_bob, two_sessions);
    // Any message brings the spinner in line with the phase, even one that has nothing to do with
    // the login. The phase is already Busy before AutoStart arrives.
    send(msg::ClockTick{});
    EXPECT_TRUE(spinning());
    send(msg::AutoStart{});
    prompt(AuthPrompt::Kind::Secret, "Password:");
    send(msg::ClockTick{});
    EXPECT_FALSE(spinning());
    auto* clock = label_with_class("login-clock");
    auto* date = label_with_class("login-date");
    ASSERT_TRUE(clock && date);
    // Blanked first, so that the texts found below must have been written by the tick.
    clock->set_text("");
    date->set_text("");
    send(msg::ClockTick{});
    EXPECT_FALSE(clock->get_text().empty());
    EXPECT_EQ(date->get_text().size(), 4u);  // "%Y"
}

// Runs each kind of failure, a refusal, a failed connect and a timeout, in both ways of naming the
// account: six screens in all, each set up afresh.
TEST_F(LoginScreen, FailureTextsStayUntilThePersonBeginsAgainInEveryMode) {
    const std::string texts[] = {"Login incorrect", "Cannot reach greetd: connect: No such file or directory",
                                 "greetd did not respond within 30s"};
    for (bool user_list : {true, false}) {
        for (const auto& text : texts) {
            SCOPED_TRACE(text + (user_list ? " with a user list" : " with a typed user name"));
            start(user_list ? alice_and_bob : std::vector<discovery::UserEntry>{}, two_sessions);
            // The two modes begin differently: with a list AutoStart asks for the preselected
            // account, otherwise the name is typed and sent with Enter.
            if (user_list) send(msg::AutoStart{});
            else entry().set_text("alice"), send(msg::Submit{});
            prompt(AuthPrompt::Kind::Secret, "Password:");
            send(msg::Submit{});
            requests();

            send(msg::Error{text});
            EXPECT_EQ(status_text(), text);
            EXPECT_EQ(app->phase(), Phase::Idle);
            EXPECT_EQ(requests(), (std::vector<Request>{req::CancelSession{}}));
            run_for(std::chrono::milliseconds(20));
            EXPECT_TRUE(requests().empty());
            // The same text plays two parts. With a list it is the beginning of a password, and
            // the edit alone starts the attempt for the preselected alice; without one it is the
            // user name and needs Enter. Both lead to the same request.
            entry().set_text("alice");
            if (user_list) send(msg::Edited{});
            else send(msg::Submit{});
            EXPECT_EQ(status_text(), "");
            EXPECT_EQ(requests(), (std::vector<Request>{req::CreateSession{"alice"}}));
        }
    }
}

TEST_F(LoginScreen, AnUnreachableGreetdIsAskedAgainPacedAndARefusalNever) {
    using std::chrono::milliseconds;
    // The shortest pause; the longest is twice that, so the cap is already reached at the second
    // pause.
    const milliseconds first(150);
    start(alice_and_bob, two_sessions, ReaskDelays{first, milliseconds(300)});
    send(msg::AutoStart{});
    requests();
    const auto unreachable = [&] {
        // The third field is how long the worker itself will wait before its next connect, none
        // here, so only the screen's own delays count. The last one marks greetd as unreachable,
        // which separates this from a refusal.
        send(msg::Error{"Cannot reach greetd: connect: Connection refused", true, milliseconds(0), true});
        EXPECT_EQ(status_text(), "Cannot reach greetd: connect: Connection refused");
        EXPECT_TRUE(status_is_error());
    };
    // The first failure is asked again at once.
    unreachable();
    // Cancel and create follow each other directly, so one lost connection costs the person no
    // waiting time.
    EXPECT_EQ(requests(), (std::vector<Request>{req::CancelSession{}, req::CreateSession{"alice"}}));
    // Nobody acted: the screen's own requests fail without a shake, here and below.
    run_for(milliseconds(60));
    EXPECT_EQ(shakes, 0);

    // Then held back, doubling up to the longest delay; the card waits without its spinner.
    for (milliseconds least : {first, first * 2, first * 2}) {
        unreachable();
        // The pauses expected are 150 ms, then 300 ms, then 300 ms again, as doubling once more to
        // 600 ms would exceed the longest delay.
        expect_asked_again_still_after(least, "alice");
        EXPECT_TRUE(spinning());
        EXPECT_EQ(status_text(), "Cannot reach greetd: connect: Connection refused");  // readable all along
    }
    EXPECT_EQ(shakes, 0);

    // Escape ends the waiting at once; the person then begins again when they like.
    unreachable();
    requests();
    send(msg::Cancel{});
    EXPECT_FALSE(app->waiting_to_ask_again());
    EXPECT_EQ(app->phase(), Phase::Idle);
    EXPECT_FALSE(spinning());
    EXPECT_EQ(requests(), (std::vector<Request>{req::CancelSession{}}));
    // As long as the longest delay, so a re-ask left pending by Escape would have been sent by
    // now.
    run_for(first * 2);
    EXPECT_TRUE(requests().empty());

    // A refusal by greetd itself, of the screen's own first attempt or of the person's, is never asked again.
    for (bool by_person : {false, true}) {
        SCOPED_TRACE(by_person ? "the person's attempt" : "the screen's own attempt");
        // With delays of 1 ms a mistaken re-ask would easily fall into the 100 ms waited below.
        start(alice_and_bob, two_sessions, ReaskDelays{milliseconds(1), milliseconds(1)});
        send(msg::AutoStart{});
        if (by_person) {
            prompt(AuthPrompt::Kind::Secret, "Password:");
            send(msg::Submit{});
        }
        requests();
        send(msg::Error{"pam_authenticate: AUTH_ERR"});
        EXPECT_EQ(requests(), (std::vector<Request>{req::CancelSession{}}));
        run_for(milliseconds(100));
        EXPECT_TRUE(requests().empty());
        EXPECT_FALSE(app->waiting_to_ask_again());
        // Only an attempt in which the person answered shakes the card; the screen's own first try
        // fails quietly.
        EXPECT_EQ(shakes > 0, by_person);
    }
}

// A re-ask sent before the worker's next connect would wait inside the worker with the spinner turning;
// the screen waits instead, still.
TEST_F(LoginScreen, ReasksWaitForTheWorkersNextConnect) {
    using std::chrono::milliseconds;
    // Both delays are far shorter than the 300 ms the worker waits, so asking after the screen's
    // own delay would be noticed as too early. Even the first re-ask, otherwise sent at once, is
    // held back.
    start(alice_and_bob, two_sessions, ReaskDelays{milliseconds(10), milliseconds(20)});
    send(msg::AutoStart{});
    requests();
    const milliseconds worker_waits(300);
    send(msg::Error{"Cannot reach greetd: connect: Connection refused", true, worker_waits, true});
    expect_asked_again_still_after(worker_waits, "alice");
}

TEST_F(LoginScreen, TheWorkersOwnFailedConnectAtStartIsShownButAsksNothing) {
    // The worker's error and the screen's AutoStart can arrive in either order, and the result has
    // to be the same.
    for (bool error_first : {true, false}) {
        SCOPED_TRACE(error_first ? "start-up error before AutoStart" : "AutoStart before the start-up error");
        start(alice_and_bob, two_sessions);
        // The false marks an error that answers no request of the screen. It may be shown, but it
        // must not end the attempt that AutoStart begins.
        const msg::Error at_start{"Cannot reach greetd: connect: No such file or directory", false};
        if (error_first) send(at_start);
        send(msg::AutoStart{});
        if (!error_first) send(at_start);
        // Just the one request: no cancel and no second create because of the error.
        EXPECT_EQ(requests(), (std::vector<Request>{req::CreateSession{"alice"}}));
        EXPECT_EQ(status_text(), at_start.text);
        EXPECT_TRUE(status_is_error());
        EXPECT_EQ(app->phase(), Phase::Busy);
    }
}

TEST_F(LoginScreen, AConnectionTextGoesOnceGreetdAnswers) {
    const std::string cannot_reach =
        "Cannot reach greetd: failed to connect to greetd socket: No such file or directory (os error 2)";
    // The three things greetd can answer to a running attempt. Each one proves that the connection
    // works, so the old text would be wrong.
    const struct {
        const char* name;
        AppMsg answer;
    } answers[] = {
        {"a question", msg::Outcome{AuthPrompt{AuthPrompt::Kind::Secret, "Password:"}}},
        {"a notice", msg::Outcome{AuthPrompt{AuthPrompt::Kind::Info, "Welcome"}}},
        {"success", msg::Outcome{AuthSuccess{}}},
    };
    for (const auto& [name, answer] : answers) {
        SCOPED_TRACE(name);
        start(alice_and_bob, two_sessions);
        send(msg::Error{cannot_reach, false});
        send(msg::AutoStart{});
        // Makes sure the text survived AutoStart; otherwise its absence after the answer would
        // show nothing.
        ASSERT_EQ(status_text(), cannot_reach);
        send(answer);
        EXPECT_NE(status_text(), cannot_reach);
        EXPECT_FALSE(status_is_error());
    }
}

TEST_F(LoginScreen, KeysTypedBeforeTheNextQuestionAreKeptForIt) {
    start(alice_and_bob, two_sessions);
    send(msg::AutoStart{});
    prompt(AuthPrompt::Kind::Secret, "Password:");
    entry().set_text("wrong");
    send(msg::Submit{});
    send(msg::Error{"Login incorrect"});
    requests();
    EXPECT_TRUE(entry().get_sensitive());
    // A widget can only have the focus in a visible window, so a hidden test window is accepted as
    // it is.
    EXPECT_TRUE(entry().has_focus() || !window.get_visible());
    entry().set_text("right");
    send(msg::Edited{});
    EXPECT_EQ(requests(), (std::vector<Request>{req::CreateSession{"alice"}}));
    // No question is open yet. The screen remembers that Enter was pressed and sends the text as
    // soon as the prompt arrives, without a second Enter.
    send(msg::Submit{});  // Enter before greetd asked: kept, not lost and not sent early
    EXPECT_TRUE(requests().empty());
    prompt(AuthPrompt::Kind::Secret, "Password:");
    EXPECT_EQ(requests(), (std::vector<Request>{req::PostAuthMessageResponse{SecretText("right")}}));
    EXPECT_EQ(app->phase(), Phase::Busy);

    // A question whose answer is shown never shows what was typed ahead for a masked one.
    send(msg::Error{"Login incorrect"});
    entry().set_text("secret");
    send(msg::Edited{});
    prompt(AuthPrompt::Kind::Visible, "Token:");
    // The text was typed while a password was expected, so it is dropped before the entry starts
    // to show its contents.
    EXPECT_EQ(entry().get_text(), "");
}

TEST_F(LoginScreen, ARefusalBeforeTheQuestionKeepsTheKeysAndWaitsForEnter) {
    // As with /etc/nologin: greetd refuses the attempt the first key began while the rest are typed.
    start(alice_and_bob, two_sessions);
    send(msg::AutoStart{});
    // Refuses the attempt the screen began by itself, so that the next one is begun by the
    // person's first key.
    send(msg::Error{"pam_authenticate: AUTH_ERR"});
    requests();
    entry().set_text("p");
    // The entry was empty before, so this first key begins an attempt.
    send(msg::Edited{});
    EXPECT_EQ(requests(), (std::vector<Request>{req::CreateSession{"alice"}}));
    send(msg::Error{"pam_authenticate: AUTH_ERR"});
    for (const char* typed : {"pa", "pas", "pass"}) {
        // The text grows from "p", which the refusal left in place. These edits continue an answer
        // and do not start one, so no further attempt may be begun.
        entry().set_text(typed);
        send(msg::Edited{});
    }
    // The single cancel comes from the refusal itself.
    EXPECT_EQ(requests(), (std::vector<Request>{req::CancelSession{}})) << "each key began an attempt";
    EXPECT_EQ(entry().get_text_length(), 4);
    EXPECT_EQ(status().get_text(), "Login incorrect");

    send(msg::Submit{});
    EXPECT_EQ(requests(), (std::vector<Request>{req::CreateSession{"alice"}}));
    // Refused again with Enter already pressed: the answer was finished and goes, so the next key
    // begins a fresh one instead of adding to it.
    send(msg::Error{"pam_authenticate: AUTH_ERR"});
    // Enter had marked "pass" as complete, so it is not kept for a later question.
    EXPECT_EQ(entry().get_text_length(), 0);
    entry().set_text("n");
    send(msg::Edited{});
    // The cancel belongs to the refusal and the create to the key "n", which again finds an empty
    // entry.
    EXPECT_EQ(requests(), (std::vector<Request>{req::CancelSession{}, req::CreateSession{"alice"}}));
    send(msg::Submit{});
    prompt(AuthPrompt::Kind::Secret, "Password:");
    // The answer is "n" and not "passn", which shows that nothing of the refused answer was left
    // over.
    EXPECT_EQ(requests(), (std::vector<Request>{req::PostAuthMessageResponse{SecretText("n")}}));
}

// Only GTK's password entry tells a screen reader that it holds a password; in any other the reader
// speaks each key.
TEST_F(LoginScreen, MaskedAnswersGoIntoThePasswordEntry) {
    // Asks entry() anew each time, because the screen uses different widgets for masked and shown
    // answers.
    const auto holds_secret = [this] { return GTK_IS_PASSWORD_ENTRY(entry().gobj()); };
    start({}, two_sessions);
    EXPECT_FALSE(holds_secret());
    entry().set_text("alice");
    send(msg::Submit{});
    prompt(AuthPrompt::Kind::Secret, "Password:");
    EXPECT_TRUE(holds_secret());
    send(msg::Submit{});
    prompt(AuthPrompt::Kind::Visible, "Token:");
    EXPECT_FALSE(holds_secret());
    // Escape leads back to the user name, which is shown as typed.
    send(msg::Cancel{});
    EXPECT_FALSE(holds_secret());

    start(alice_and_bob, two_sessions);
    // A preselected account means that the first thing typed is a password, so the masked entry is
    // there before greetd has asked.
    EXPECT_TRUE(holds_secret());
    send(msg::Error{"Login incorrect"});
    // After a failure the next keys are again a password typed ahead, so the kind of entry must
    // not change.
    EXPECT_TRUE(holds_secret());
}

// GTK hands an entry's text to every accessibility client, masked or not, so a masked entry holds
// only stand-ins; editing in the middle still yields the answer as typed.
TEST_F(LoginScreen, AMaskedEntryHoldsStandInsAndTheAnswerAsTyped) {
    start(alice_and_bob, two_sessions);
    send(msg::AutoStart{});
    prompt(AuthPrompt::Kind::Secret, "Password:");
    requests();
    auto* editable = GTK_EDITABLE(entry().gobj());
    entry().set_text("hunter2");
    // One bullet for each of the seven characters.
    EXPECT_EQ(entry().get_text(), "\u2022\u2022\u2022\u2022\u2022\u2022\u2022");
    int position = 0;
    gtk_editable_insert_text(editable, "\u00e9", -1, &position);  // before the first character
    gtk_editable_delete_text(editable, 3, 5);                     // "nt"
    position = 6;
    gtk_editable_insert_text(editable, "!", -1, &position);
    send(msg::Submit{});
    EXPECT_EQ(requests(), (std::vector<Request>{req::PostAuthMessageResponse{SecretText("\u00e9huer2!")}}));
    EXPECT_EQ(entry().get_text(), "");

    // Shown answers are the entry's own text.
    prompt(AuthPrompt::Kind::Visible, "Token:");
    entry().set_text("123456");
    EXPECT_EQ(entry().get_text(), "123456");
    send(msg::Submit{});
    EXPECT_EQ(requests(), (std::vector<Request>{req::PostAuthMessageResponse{SecretText("123456")}}));
}

// What a screen reader is told: the chosen values with the pickers, the wait while greetd works, and
// each text of the attempt as the focused entry's description, which it speaks when it changes.
TEST_F(LoginScreen, AScreenReaderHearsTheChoicesTheWaitAndTheAttempt) {
    // GTK's checks answer with what differs, or nothing.
    const auto agrees = [](char* mismatch) {
        // The text describing the difference belongs to the caller, so it is freed once it has
        // been compared with null.
        const bool same = mismatch == nullptr;
        g_free(mismatch);
        return same;
    };
    const auto has_label = [&](Gtk::Widget& widget, const char* label) {
        return agrees(
            gtk_test_accessible_check_property(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, label));
    };
    const auto described_as = [&](const char* text) {
        return agrees(gtk_test_accessible_check_property(GTK_ACCESSIBLE(entry().gobj()),
                                                         GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, text));
    };
    const auto state_is = [&](Gtk::Widget& widget, GtkAccessibleState state, bool value) {
        auto* accessible = GTK_ACCESSIBLE(widget.gobj());
        // First checks that the state is set at all, then its value. The value goes through a C
        // variadic call, hence the explicit gboolean.
        return gtk_test_accessible_has_state(accessible, state)
               && agrees(gtk_test_accessible_check_state(accessible, state, static_cast<gboolean>(value)));
    };
    start(alice_and_bob, two_sessions);
    auto& sessions = *app->widgets().session_drop_down;
    // The label must follow the selection, so that the reader speaks the chosen session and not
    // just the purpose of the picker.
    sessions.set_selected(0);
    EXPECT_TRUE(has_label(sessions, "Session: Sway"));
    sessions.set_selected(1);
    EXPECT_TRUE(has_label(sessions, "Session: Weston"));

    auto& spinner = *app->widgets().spinner;
    EXPECT_TRUE(has_label(spinner, "Checking\u2026"));
    send(msg::AutoStart{});
    // The wait is exposed twice: the spinner is no longer hidden from the reader and the card is
    // marked busy.
    EXPECT_TRUE(state_is(spinner, GTK_ACCESSIBLE_STATE_HIDDEN, false));
    EXPECT_TRUE(state_is(*app->widgets().card, GTK_ACCESSIBLE_STATE_BUSY, true));

    prompt(AuthPrompt::Kind::Info, "You have 2 tries left");
    EXPECT_TRUE(described_as("You have 2 tries left"));
    prompt(AuthPrompt::Kind::Secret, "Password:");
    EXPECT_TRUE(state_is(spinner, GTK_ACCESSIBLE_STATE_HIDDEN, true));
    entry().set_text("wrong");
    send(msg::Submit{});
    // While greetd checks the answer, the description tells of the wait. The texts of the attempt
    // are kept and come back with the verdict below.
    EXPECT_TRUE(described_as("Checking\u2026"));
    send(msg::Error{"Login incorrect"});
    EXPECT_TRUE(described_as("You have 2 tries left\nLogin incorrect"));  // every text of the attempt
}

TEST_F(LoginScreen, TextsFromGreetdCannotDisguiseTheCard) {
    start(alice_and_bob, two_sessions);
    send(msg::AutoStart{});
    // The line break becomes a space, and the character that would reverse the writing direction
    // is dropped.
    prompt(AuthPrompt::Kind::Secret, "Pass\nword:\u202E");
    EXPECT_EQ(placeholder(), "Pass word:");
    send(msg::Submit{});
    // The s suffix keeps the zero character inside the string; as a plain literal the text would
    // end there. The long tail tests the limit on length.
    send(msg::Error{"Login \u202Eincorrect\u202C\0cut\x1b[2J"s + std::string(100000, 'x')});
    const std::string shown = status_text();
    // rfind at position 0 works as a starts-with test. The direction marks disappear without a
    // trace, while the zero and the escape character each become a replacement character.
    EXPECT_EQ(shown.rfind("Login incorrect\uFFFDcut\uFFFD[2J", 0), 0u) << shown.substr(0, 40);
    EXPECT_LT(shown.size(), 1000u);
}

TEST_F(LoginScreen, LongTextsWrapInsideTheCardWhichKeepsItsWidth) {
    start(alice_and_bob, two_sessions);
    const auto natural_width = [this] {
        int minimum = 0, natural = 0, ignored = 0;
        // The -1 asks for the width without any limit on the height, so a label that does not wrap
        // would show up as a wider card.
        app->widgets().card->measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, ignored, ignored);
        return natural;
    };
    const int before = natural_width();
    send(msg::AutoStart{});
    send(
        msg::Error{"Your account has been locked after too many failed attempts; ask the administrator of this "
                   "machine to unlock it, or wait a quarter of an hour and try again with the right password"});
    EXPECT_EQ(natural_width(), before);
    send(msg::Submit{});                       // the next attempt
    // There is no space to break at, so the line has to be broken inside the word.
    send(msg::Error{std::string(5000, 'W')});  // one word longer than any line
    EXPECT_EQ(natural_width(), before);
}

// Whatever greetd answers for an attempt that Escape, a pick or a failure has ended, the card stays as
// the person left it and nothing more is asked of greetd.
TEST_F(LoginScreen, AnswersToAnEndedAttemptChangeNothing) {
    struct Ending {
        const char* name;
        AppMsg end;
        // What the ending itself queues. Anything beyond this after the late answer is a mistake.
        std::vector<Request> sent;
    };
    const std::vector<Ending> endings{
        {"Escape", msg::Cancel{}, {req::CancelSession{}}},
        {"another account", msg::UserSelected{1}, {req::CancelSession{}, req::CreateSession{"bob"}}},
    };
    const std::vector<std::pair<const char*, AppMsg>> late_answers{
        {"success", msg::Outcome{AuthSuccess{}}},
        {"question", msg::Outcome{AuthPrompt{AuthPrompt::Kind::Secret, "Password:"}}},
        {"notice", msg::Outcome{AuthPrompt{AuthPrompt::Kind::Info, "Welcome"}}},
        {"error notice", msg::Outcome{AuthPrompt{AuthPrompt::Kind::Error, "Locked"}}},
        {"refusal", msg::Error{"pam_authenticate: AUTH_ERR"}},
        {"session started", msg::SessionStarted{}},
    };
    for (const auto& ending : endings) {
        // Each ending meets each late answer on a new screen, so no pair is affected by the one
        // before.
        for (const auto& [answer_name, answer] : late_answers) {
            SCOPED_TRACE(std::string(ending.name) + ", then a late " + answer_name);
            start(alice_and_bob, two_sessions);
            send(msg::AutoStart{});
            prompt(AuthPrompt::Kind::Secret, "Password:");
            entry().set_text("hunter2");
            send(msg::Submit{});  // greetd checks the password for a while
            requests();
            EXPECT_TRUE(spinning());

            send(ending.end);
            EXPECT_EQ(requests(), ending.sent);
            // The state right after the ending is the reference. After another account was picked
            // the phase is Busy with bob's own request open, so a late answer meant for alice must
            // not be taken for his.
            const Phase phase = app->phase();
            const std::string text = status_text();
            const bool open = entry().get_sensitive();
            const int shakes_before = shakes;
            if (std::string(ending.name) == "Escape") {
                EXPECT_FALSE(spinning()) << "the attempt ends on screen at once";
                EXPECT_EQ(phase, Phase::Idle);
            }

            send(answer);
            EXPECT_TRUE(requests().empty());
            EXPECT_EQ(app->phase(), phase);
            EXPECT_EQ(status_text(), text);
            EXPECT_EQ(entry().get_sensitive(), open);
            // Even a late success or started session must not let the ended attempt through.
            EXPECT_EQ(sessions_started, 0);
            run_for(std::chrono::milliseconds(30));
            EXPECT_EQ(shakes, shakes_before);
        }
    }
}

TEST_F(LoginScreen, PickingASessionAfterAFailureBeginsTheNextAttempt) {
    start(alice_and_bob, two_sessions);
    send(msg::AutoStart{});
    send(msg::Error{"pam_acct_mgmt: ACCT_EXPIRED"});
    // An expired account gets its own advice instead of the general verdict, as trying the
    // password again would not help.
    EXPECT_EQ(status_text(), "This account has expired: ask your administrator to renew it");
    requests();
    send(msg::SessionSelected{0});  // the screen's own choice again: nothing
    EXPECT_TRUE(requests().empty());
    // In Idle a new choice of session counts as acting, so it begins an attempt just as a key
    // would.
    send(msg::SessionSelected{1});
    EXPECT_EQ(requests(), (std::vector<Request>{req::CreateSession{"alice"}}));
}

TEST_F(LoginScreen, AStopCancelsGreetdsSessionAndHandsOverTheSignal) {
    std::vector<int> stopped;
    start_with(alice_and_bob, two_sessions, [&](LoginInputs&, LoginServices& services) {
        // Records the signals, so the test can see both that the service was called once and with
        // which number.
        services.on_stop = [&](int signal) { stopped.push_back(signal); };
    });
    send(msg::AutoStart{});
    prompt(AuthPrompt::Kind::Secret, "Password:");
    requests();
    send(msg::Stop{SIGTERM});
    // greetd's session is cancelled before the process goes, so that no half-finished login is
    // left behind.
    EXPECT_EQ(requests(), (std::vector<Request>{req::CancelSession{}}));
    EXPECT_EQ(stopped, std::vector<int>{SIGTERM});
}
