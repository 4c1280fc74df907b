/*
 * Runs the worker against a fake greetd and compares the events it tells with the payloads greetd
 * received. A fake is a function from connection number and payload to an answer, so a test can
 * let connection 0 go wrong and have later ones behave. The socket path has to be set before the
 * WorkerRun is made, because the worker connects at once. Requests are queued and carried out one
 * after another, so a whole conversation can be sent up front. Cancels bring no event of their
 * own, which is why payload lists can be longer than event lists.
 */
#include "greetd/worker.hpp"

#include "fake_greetd.hpp"
#include "logging/logging.hpp"
#include "worker_harness.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace glimgate::greetd;
using namespace glimgate::testing;
using namespace std::chrono_literals;
using Texts = std::vector<std::string>;

namespace {

bool is(const std::string& payload, std::string_view type) {
    // The quotes on both sides make this match a whole type name, and it relies on JSON written
    // without a space after the colon.
    return payload.find("\"type\":\"" + std::string(type) + "\"") != std::string::npos;
}

const std::string not_set = "Error: Cannot reach greetd: $GREETD_SOCK is not set: glimgate must be launched by greetd";

// Answers a password conversation: any user gets a password question, "right" is accepted.
Answer password_conversation(std::size_t, const std::string& payload) {
    if (is(payload, "create_session")) return respond(auth_message_json("secret", "Password: "));
    if (is(payload, "post_auth_message_response")) {
        // The quotes belong to the search, so a response that merely contains the word, such as
        // "right1", is rejected.
        if (payload.find("\"right\"") != std::string::npos) return respond(success_json);
        return respond(error_json("auth_error", "pam_authenticate: AUTH_ERR"));
    }
    // Cancel and start requests end up here and succeed.
    return respond(success_json);
}

class Worker : public ::testing::Test {
protected:
    // As a fixture member it outlives the worker in each test body, so the variable stays under
    // the test's control while the worker shuts down.
    ScopedGreetdSock sock{nullptr};
};

TEST_F(Worker, ConnectsAtStartSilentlyAndClosesTheSocketWhenTheQueueCloses) {
    FakeGreetd greetd(password_conversation);
    sock.set(&greetd.path());
    WorkerRun worker;
    ASSERT_TRUE(greetd.wait_until([](auto& fake) { return fake.accepted() == 1; }));
    // A successful connect is not announced; the first event has to come from a request.
    EXPECT_EQ(worker.settle(), Texts{});
    worker.close_requests();
    EXPECT_TRUE(worker.wait_finished());
    // The fake notices the closed socket on its own side, possibly after the worker has finished,
    // so this waits for the count.
    EXPECT_TRUE(greetd.wait_until([](auto& fake) { return fake.closed() == 1; }));
}

TEST_F(Worker, WithoutASocketEveryRequestButCancelIsTurnedDown) {
    WorkerRun worker;
    EXPECT_EQ(worker.wait_for(1), Texts{not_set});
    worker.send(request::CancelSession{});
    worker.send(request::CreateSession{"alice"});
    worker.send(request::CancelSession{});
    worker.send(request::PostAuthMessageResponse{SecretText("right")});
    worker.send(request::StartSession{{"sway"}, {}});
    // One failure for the connect at start and one each for the create, the answer and the start;
    // the two cancels add nothing.
    EXPECT_EQ(worker.wait_for(4), (Texts{not_set, not_set, not_set, not_set}));
    // Serving the context a little longer shows that no fifth event arrives late.
    EXPECT_EQ(worker.settle(), (Texts{not_set, not_set, not_set, not_set}));
}

TEST_F(Worker, CarriesAConversationThroughToTheStartedSession) {
    FakeGreetd greetd(password_conversation);
    sock.set(&greetd.path());
    WorkerRun worker;
    worker.send(request::CreateSession{"alice"});
    worker.send(request::PostAuthMessageResponse{SecretText("right")});
    worker.send(request::StartSession{{"sway"}, {"XDG_SESSION_TYPE=wayland"}});
    // greetd answers both of the last two requests with the same success; the worker tells them
    // apart by the request and reports the second as SessionStarted.
    EXPECT_EQ(worker.wait_for(3), (Texts{"Prompt Secret: Password: ", "Success", "SessionStarted"}));
    EXPECT_EQ(greetd.payloads(),
              (Texts{R"({"type":"create_session","username":"alice"})",
                     R"({"type":"post_auth_message_response","response":"right"})",
                     R"({"type":"start_session","cmd":["sway"],"env":["XDG_SESSION_TYPE=wayland"]})"}));
    // All three requests shared the connection made at start.
    EXPECT_EQ(greetd.accepted(), 1u);
}

TEST_F(Worker, PassesEveryKindOfAuthMessageOnAsItsPrompt) {
    FakeGreetd greetd([](std::size_t, const std::string& payload) {
        for (const char* kind : {"visible", "secret", "info", "error"}) {
            // Looks for the kind as the last value of the payload, where create_session has its
            // user name; the user name thus selects which question comes back.
            if (payload.find(std::string("\"") + kind + "\"}") != std::string::npos) {
                return respond(auth_message_json(kind, std::string("say ") + kind));
            }
        }
        return respond(success_json);
    });
    sock.set(&greetd.path());
    WorkerRun worker;
    for (const char* kind : {"visible", "secret", "info", "error"}) worker.send(request::CreateSession{kind});
    // An answer without text, as for a message that asks nothing; it matches none of the kinds and
    // gets the plain success.
    worker.send(request::PostAuthMessageResponse{std::nullopt});
    EXPECT_EQ(worker.wait_for(5), (Texts{"Prompt Visible: say visible", "Prompt Secret: say secret",
                                         "Prompt Info: say info", "Prompt Error: say error", "Success"}));
}

TEST_F(Worker, QueuedCancelIsCarriedOutQuietlyOnTheOpenConnection) {
    FakeGreetd greetd(password_conversation);
    sock.set(&greetd.path());
    WorkerRun worker;
    worker.send(request::CancelSession{});
    worker.send(request::CreateSession{"alice"});
    // greetd's success for the cancel is swallowed, so the first event is already the question for
    // alice.
    EXPECT_EQ(worker.wait_for(1), Texts{"Prompt Secret: Password: "});
    EXPECT_EQ(greetd.payloads(),
              (Texts{R"({"type":"cancel_session"})", R"({"type":"create_session","username":"alice"})"}));
    EXPECT_EQ(greetd.accepted(), 1u);
}

TEST_F(Worker, RejectionIsReportedOnlyAfterItsSessionWasCancelled) {
    FakeGreetd greetd([](std::size_t connection, const std::string& payload) {
        // Holding back the cancel's answer makes the order visible: an error reported before that
        // answer would arrive less than 200 ms after the cancel.
        if (is(payload, "cancel_session")) return later(respond(success_json), 200ms);
        return password_conversation(connection, payload);
    });
    sock.set(&greetd.path());
    WorkerRun worker;
    worker.send(request::CreateSession{"alice"});
    worker.send(request::PostAuthMessageResponse{SecretText("wrong")});
    worker.send(request::CreateSession{"alice"});
    EXPECT_EQ(worker.wait_for(3),
              (Texts{"Prompt Secret: Password: ", "Error: pam_authenticate: AUTH_ERR", "Prompt Secret: Password: "}));
    const auto received = greetd.received();
    // The cancel in third place was not requested by the test. The worker sends it after the
    // rejection, and the create already waiting in the queue goes out behind it.
    EXPECT_EQ(greetd.payloads(),
              (Texts{R"({"type":"create_session","username":"alice"})",
                     R"({"type":"post_auth_message_response","response":"wrong"})", R"({"type":"cancel_session"})",
                     R"({"type":"create_session","username":"alice"})"}));
    ASSERT_EQ(received.size(), 4u);
    // received[2] is the cancel and told()[1] the rejection.
    EXPECT_GE(worker.told()[1].at - received[2].at, 200ms) << "the error must wait for the cancel's answer";
    EXPECT_EQ(received[3].connection, 0u) << "greetd's own errors keep the connection";
}

TEST_F(Worker, AuthMessageAnsweringStartIsAnErrorAfterACancel) {
    FakeGreetd greetd([](std::size_t, const std::string& payload) {
        // A question is no valid answer to start_session, so the worker cancels the session and
        // reports an error instead of a prompt.
        if (is(payload, "start_session")) return respond(auth_message_json("info", "not now"));
        return respond(success_json);
    });
    sock.set(&greetd.path());
    WorkerRun worker;
    worker.send(request::StartSession{{"sway"}, {}});
    EXPECT_EQ(worker.wait_for(1), Texts{"Error: greetd sent an unexpected auth message after StartSession"});
    EXPECT_EQ(greetd.payloads(),
              (Texts{R"({"type":"start_session","cmd":["sway"],"env":[]})", R"({"type":"cancel_session"})"}));
    // The success that answers the worker's own cancel must not show up as a second event.
    EXPECT_EQ(worker.settle(), Texts{"Error: greetd sent an unexpected auth message after StartSession"});
}

TEST_F(Worker, LostConnectionIsReplacedByTheNextRequest) {
    FakeGreetd greetd([](std::size_t connection, const std::string& payload) {
        // Connection 0 drops at its first payload; from connection 1 on, the conversation is
        // normal.
        if (connection == 0) return hang_up();
        return password_conversation(connection, payload);
    });
    sock.set(&greetd.path());
    WorkerRun worker;
    worker.send(request::CreateSession{"alice"});
    EXPECT_EQ(worker.wait_for(1), Texts{"Error: greetd IPC error: EOF"});
    worker.send(request::CancelSession{});  // no connection: nothing to cancel
    worker.send(request::CreateSession{"alice"});
    EXPECT_EQ(worker.wait_for(2), (Texts{"Error: greetd IPC error: EOF", "Prompt Secret: Password: "}));
    const auto received = greetd.received();
    // The lost create, the cancel that opens connection 1, and the second create. The cancel
    // queued by the test adds no payload, otherwise there would be four.
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[1].connection, 1u);
    EXPECT_TRUE(is(received[1].payload, "cancel_session")) << "what the lost connection configured is let go";
    EXPECT_TRUE(is(received[2].payload, "create_session"));
}

// greetd 0.9 keeps a session under configuration when its greeter's connection closes, and refuses
// create_session on the next connection until that session is cancelled.
Answer greetd_keeping_sessions(bool& configuring, std::size_t connection, const std::string& payload) {
    if (is(payload, "cancel_session")) {
        configuring = false;
        return respond(success_json);
    }
    if (is(payload, "create_session")) {
        if (configuring) return respond(error_json("error", "a session is already being configured"));
        // Set before the hang-up below, so the session is left behind for the next connection to
        // run into.
        configuring = true;
        if (connection == 0) return hang_up();  // the connection is lost just as the question would come
        return respond(auth_message_json("secret", "Password: "));
    }
    return password_conversation(connection, payload);
}

TEST_F(Worker, SessionLeftByALostConnectionIsLetGoBeforeTheNextRequest) {
    // Kept outside the fake because the state has to survive the change from connection 0 to
    // connection 1.
    bool configuring = false;
    FakeGreetd greetd([&configuring](std::size_t connection, const std::string& payload) {
        return greetd_keeping_sessions(configuring, connection, payload);
    });
    sock.set(&greetd.path());
    WorkerRun worker;
    worker.send(request::CreateSession{"alice"});
    worker.send(request::CreateSession{"alice"});
    // Without a cancel at the start of connection 1, the second event would be the refusal "a
    // session is already being configured".
    EXPECT_EQ(worker.wait_for(2), (Texts{"Error: greetd IPC error: EOF", "Prompt Secret: Password: "}));
    worker.send(request::PostAuthMessageResponse{SecretText("right")});
    // The answer is accepted on the same new connection, so the session opened there is a working
    // one.
    EXPECT_EQ(worker.wait_for(3).back(), "Success");
}

TEST_F(Worker, SessionLeftByATimedOutConnectionIsLetGoBeforeTheNextRequest) {
    bool configuring = false;
    FakeGreetd greetd([&configuring](std::size_t connection, const std::string& payload) {
        if (connection == 0 && is(payload, "post_auth_message_response")) return silence();
        // Handled here because greetd_keeping_sessions() would hang up on connection 0, while this
        // test needs its question answered first and the silence only after the password.
        if (connection == 0 && is(payload, "create_session")) {
            configuring = true;
            return respond(auth_message_json("secret", "Password: "));
        }
        return greetd_keeping_sessions(configuring, connection, payload);
    });
    sock.set(&greetd.path());
    auto options = quick_options();
    options.reply_limit = 200ms;
    WorkerRun worker(options);
    worker.send(request::CreateSession{"alice"});
    worker.send(request::PostAuthMessageResponse{SecretText("right")});
    worker.send(request::CreateSession{"alice"});
    // The timeout gives up connection 0 with its session still configured; the create that follows
    // gets its question only because a cancel went ahead of it. The limit in the error text is the
    // one set above.
    EXPECT_EQ(worker.wait_for(3), (Texts{"Prompt Secret: Password: ", "Error: greetd did not respond within 200ms",
                                         "Prompt Secret: Password: "}));
}

TEST_F(Worker, SilentGreetdTimesOutAndTheNextRequestConnectsAfresh) {
    FakeGreetd greetd([](std::size_t connection, const std::string& payload) {
        if (connection == 0) return silence();
        return password_conversation(connection, payload);
    });
    sock.set(&greetd.path());
    auto options = quick_options();
    options.reply_limit = 300ms;
    WorkerRun worker(options);
    // Waiting for the connect first keeps it out of the time measured below, which then covers
    // just the wait for a reply.
    ASSERT_TRUE(greetd.wait_until([](auto& fake) { return fake.accepted() == 1; }));
    const auto sent = std::chrono::steady_clock::now();
    worker.send(request::CreateSession{"first"});
    worker.send(request::CreateSession{"second"});
    // The request that timed out is not repeated: "first" ends in its error, and the question
    // belongs to "second".
    EXPECT_EQ(worker.wait_for(2), (Texts{"Error: greetd did not respond within 300ms", "Prompt Secret: Password: "}));
    ASSERT_FALSE(worker.told().empty());
    EXPECT_GE(worker.told()[0].at - sent, 300ms);
    const auto received = greetd.received();
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[1].connection, 1u);
    // The worker cannot know whether greetd acted on the unanswered create, so the new connection
    // begins by cancelling whatever it may have left.
    EXPECT_EQ(received[1].payload, R"({"type":"cancel_session"})");
    EXPECT_EQ(received[2].payload, R"({"type":"create_session","username":"second"})");
}

// Takes the full shipped limit; run it with --gtest_also_run_disabled_tests.
TEST_F(Worker, DISABLED_SilentGreetdTimesOutAfterTheShippedLimit) {
    FakeGreetd greetd([](std::size_t connection, const std::string& payload) {
        if (connection == 0) return silence();
        return password_conversation(connection, payload);
    });
    sock.set(&greetd.path());
    WorkerRun worker(WorkerOptions{});
    worker.send(request::CreateSession{"alice"});
    worker.send(request::CreateSession{"alice"});
    // The default wait of five seconds would give up long before the 30-second reply limit, hence
    // 40.
    EXPECT_EQ(worker.wait_for(2, 40s),
              (Texts{"Error: greetd did not respond within 30s", "Prompt Secret: Password: "}));
    EXPECT_EQ(greetd.received().back().connection, 1u);
}

TEST_F(Worker, OversizedAnswerIsAnIpcFailureAndTheNextRequestConnectsAfresh) {
    FakeGreetd greetd([](std::size_t connection, const std::string& payload) {
        // Four 0xff bytes read as a length of 4294967295 in either byte order. The worker has to
        // refuse on the length alone, because waiting for the body would end in a timeout instead.
        if (connection == 0) return raw(std::string(4, '\xff'), false);  // 4 GiB announced, nothing sent
        return password_conversation(connection, payload);
    });
    sock.set(&greetd.path());
    WorkerRun worker;
    worker.send(request::CreateSession{"alice"});
    worker.send(request::CreateSession{"alice"});
    EXPECT_EQ(
        worker.wait_for(2),
        (Texts{"Error: greetd IPC error: i/o error: response of 4294967295 bytes exceeds the limit of 1048576 bytes",
               "Prompt Secret: Password: "}));
    EXPECT_EQ(greetd.received().back().connection, 1u);
}

TEST_F(Worker, UnansweredCancelsAreAbandonedWithoutHoldingUpTheQueue) {
    // Connections 0 and 1 never answer a cancel; the one left by the lost connection 0 is tried once on 1.
    FakeGreetd greetd([](std::size_t connection, const std::string& payload) {
        if (is(payload, "cancel_session") && connection < 2) return silence();
        return password_conversation(connection, payload);
    });
    sock.set(&greetd.path());
    auto options = quick_options();
    options.reply_limit = 200ms;
    WorkerRun worker(options);
    // This cancel goes out on connection 0 and is abandoned after 200 ms without an event.
    worker.send(request::CancelSession{});
    worker.send(request::PostAuthMessageResponse{SecretText("wrong")});
    worker.send(request::CreateSession{"alice"});
    // Neither unanswered cancel is reported: the two events belong to the wrong password and to
    // the create.
    EXPECT_EQ(worker.wait_for(2), (Texts{"Error: pam_authenticate: AUTH_ERR", "Prompt Secret: Password: "}));
    const auto received = greetd.received();
    // A cancel on 0, the worker's own cancel on 1, then on connection 2 the password, the cancel
    // after its rejection, and the create. Connection 2 does not start with a cancel, since the
    // leftover session is tried only once.
    ASSERT_EQ(received.size(), 5u);
    EXPECT_EQ(received[1].connection, 1u);
    EXPECT_TRUE(is(received[1].payload, "cancel_session"));
    EXPECT_EQ(received[2].connection, 2u);
    EXPECT_TRUE(is(received[2].payload, "post_auth_message_response"));
    EXPECT_TRUE(is(received[3].payload, "cancel_session"));
    EXPECT_EQ(received[4].connection, 2u);
}

TEST_F(Worker, CarriesOutEverythingQueuedBeforeTheQueueClosed) {
    FakeGreetd greetd(password_conversation);
    sock.set(&greetd.path());
    WorkerRun worker;
    worker.send(request::CreateSession{"alice"});
    worker.send(request::PostAuthMessageResponse{SecretText("right")});
    // Closing only ends the supply: both requests are still in the queue or under way, and the
    // worker finishes them before it stops.
    worker.close_requests();
    EXPECT_TRUE(worker.wait_finished());
    // The worker can be done before its last events are handled on this thread, so they are waited
    // for separately.
    EXPECT_EQ(worker.wait_for(2), (Texts{"Prompt Secret: Password: ", "Success"}));
    EXPECT_TRUE(greetd.wait_until([](auto& fake) { return fake.closed() == 1; }));
}

TEST_F(Worker, ReadsTheSocketPathAgainAtEveryConnect) {
    // Hanging up on each payload forces a new connect for the next request, which is when the path
    // is read again.
    FakeGreetd first([](std::size_t, const std::string&) { return hang_up(); });
    FakeGreetd second(password_conversation);
    WorkerRun worker;
    EXPECT_EQ(worker.wait_for(1), Texts{not_set});
    sock.set(&first.path());
    worker.send(request::CreateSession{"alice"});
    EXPECT_EQ(worker.wait_for(2), (Texts{not_set, "Error: greetd IPC error: EOF"}));
    sock.set(&second.path());
    worker.send(request::CreateSession{"alice"});
    // The first fake only ever hangs up, so a question proves that the worker moved to the second
    // path without being restarted.
    EXPECT_EQ(worker.wait_for(3).back(), "Prompt Secret: Password: ");
}

TEST_F(Worker, NothingTypedIntoAPromptReachesTheLogAtAnyLevel) {
    ::setenv("GLIMGATE_LOG", "trace", 1);
    // Installed after the level is set to trace, so that the most detailed output is what gets
    // searched.
    glimgate::logging::install_logging();
    FakeGreetd greetd(password_conversation);
    sock.set(&greetd.path());
    ::testing::internal::CaptureStdout();
    {
        // The inner scope ends the worker and waits for it before the captured output is read, so
        // lines written during shutdown are searched as well.
        WorkerRun worker;
        worker.send(request::CreateSession{"alice"});
        worker.send(request::PostAuthMessageResponse{SecretText("wrong-Zq7!")});
        worker.send(request::CreateSession{"alice"});
        worker.send(request::PostAuthMessageResponse{SecretText("right")});
        // Question, rejection, question, success: both passwords have been through the worker by
        // then.
        worker.wait_for(4);
    }
    const auto log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(log.find("wrong-Zq7!"), std::string::npos) << log;
    // Four requests plus the cancel after the rejection. This also shows that the conversation
    // took place, as an empty log would pass the check above.
    EXPECT_EQ(greetd.payloads().size(), 5u);
}

TEST(ReplyLimitText, WholeSecondsAreWrittenInSeconds) {
    EXPECT_EQ(WorkerOptions{}.reply_limit, 30s);
    EXPECT_EQ(reply_limit_text(30s), "30s");
    // 1500 ms is not a whole number of seconds, so it stays in milliseconds rather than being
    // rounded to 1s or 2s.
    EXPECT_EQ(reply_limit_text(1500ms), "1500ms");
}

}  // namespace

namespace {

TEST_F(Worker, StaleFrameCostsOneAnswerAndTheNextQuestionComesOnANewConnection) {
    FakeGreetd greetd([](std::size_t connection, const std::string& payload) {
        if (connection == 0 && is(payload, "create_session")) {
            // Two frames for one request: the worker reads the question, and the second frame
            // stays unread on the connection until the next request takes it for its own answer.
            return raw(frame(auth_message_json("secret", "Password: ")) + frame(R"({"type":"bogus"})"), false);
        }
        return password_conversation(connection, payload);
    });
    sock.set(&greetd.path());
    WorkerRun worker;
    worker.send(request::CreateSession{"alice"});
    // The right password still fails, because the worker reads the leftover frame as the reply and
    // gives up the connection.
    worker.send(request::PostAuthMessageResponse{SecretText("right")});
    worker.send(request::CancelSession{});
    worker.send(request::CreateSession{"alice"});
    const auto told = worker.wait_for(3);
    ASSERT_EQ(told.size(), 3u);
    EXPECT_EQ(told[0], "Prompt Secret: Password: ");
    // Just the start is compared, as the rest is the detail of why the frame could not be
    // understood.
    EXPECT_TRUE(told[1].starts_with("Error: greetd IPC error: ")) << told[1];
    EXPECT_EQ(told[2], "Prompt Secret: Password: ");
}

}  // namespace
