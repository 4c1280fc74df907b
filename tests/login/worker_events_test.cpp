/*
 * Checks the translation of the greetd worker's events into the login screen's messages. Each row
 * pairs an event with the message expected; the loop first compares which kind of message came
 * out, then the contents of the kinds that carry any.
 */
#include "login/worker_events.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace glimgate;
using namespace glimgate::login;

TEST(WorkerEvents, BecomeTheLoginScreensMessages) {
    using greetd::AuthMessageType;
    struct Case {
        greetd::WorkerEvent event;
        AppMsg message;
    };
    // The four kinds of greetd question keep their kind and text. A failure built without its
    // second value is expected to answer a request; the row that passes false must keep it false.
    const std::vector<Case> cases{
        {greetd::event::Replied{greetd::reply::AuthMessage{AuthMessageType::Visible, "Token:"}},
         msg::Outcome{AuthPrompt{AuthPrompt::Kind::Visible, "Token:"}}},
        {greetd::event::Replied{greetd::reply::AuthMessage{AuthMessageType::Secret, "Password:"}},
         msg::Outcome{AuthPrompt{AuthPrompt::Kind::Secret, "Password:"}}},
        {greetd::event::Replied{greetd::reply::AuthMessage{AuthMessageType::Info, "Expires soon"}},
         msg::Outcome{AuthPrompt{AuthPrompt::Kind::Info, "Expires soon"}}},
        {greetd::event::Replied{greetd::reply::AuthMessage{AuthMessageType::Error, "Locked"}},
         msg::Outcome{AuthPrompt{AuthPrompt::Kind::Error, "Locked"}}},
        {greetd::event::Replied{greetd::reply::Success{}}, msg::Outcome{AuthSuccess{}}},
        {greetd::event::SessionStarted{}, msg::SessionStarted{}},
        {greetd::event::Failed{"Login incorrect"}, msg::Error{"Login incorrect", true}},
        {greetd::event::Failed{"Cannot reach greetd: no socket", false},
         msg::Error{"Cannot reach greetd: no socket", false}},
    };
    for (const auto& c : cases) {
        const AppMsg message = app_message(c.event);
        // Must come first and stop the test on a mismatch: the `std::get` calls below throw when
        // the expected message holds another alternative.
        ASSERT_EQ(message.index(), c.message.index());
        // Only outcomes and errors are looked into; for SessionStarted the matching index is the
        // whole check.
        if (const auto* outcome = std::get_if<msg::Outcome>(&message)) {
            EXPECT_EQ(outcome->outcome, std::get<msg::Outcome>(c.message).outcome);
        } else if (const auto* error = std::get_if<msg::Error>(&message)) {
            const auto& expected = std::get<msg::Error>(c.message);
            EXPECT_EQ(error->text, expected.text);
            EXPECT_EQ(error->answers_request, expected.answers_request);
        }
    }
}
