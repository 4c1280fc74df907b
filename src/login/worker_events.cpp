/*
 * Turns what the greetd worker reports into messages the login screen understands. The sink owns
 * its sender and hands each event by value to app_message, where std::visit picks the overload for
 * the event's type. Texts are moved along the way rather than copied.
 */
#include "login/worker_events.hpp"

#include <utility>

namespace glimgate::login {

namespace {

AuthPrompt::Kind prompt_kind(greetd::AuthMessageType type) {
    switch (type) {
        case greetd::AuthMessageType::Visible: return AuthPrompt::Kind::Visible;
        case greetd::AuthMessageType::Secret: return AuthPrompt::Kind::Secret;
        case greetd::AuthMessageType::Info: return AuthPrompt::Kind::Info;
        case greetd::AuthMessageType::Error: return AuthPrompt::Kind::Error;
    }
    // Reached when the value is none of the enumerators, which a cast can produce; the text then
    // shows as an error instead of the function ending without a result.
    return AuthPrompt::Kind::Error;
}

// A reply that carries no auth message counts as success, since failures travel separately as
// event::Failed. The reply is taken by value so that its text can be moved out through the pointer
// from get_if.
AuthOutcome auth_outcome(greetd::Reply reply) {
    if (auto* message = std::get_if<greetd::reply::AuthMessage>(&reply)) {
        return AuthPrompt{prompt_kind(message->auth_message_type), std::move(message->auth_message)};
    }
    return AuthSuccess{};
}

// One overload an event, so a new kind of event does not compile until it has its message.
struct ToAppMessage {
    AppMsg operator()(greetd::event::Replied replied) const {
        return msg::Outcome{auth_outcome(std::move(replied.reply))};
    }
    AppMsg operator()(greetd::event::SessionStarted) const { return msg::SessionStarted{}; }
    AppMsg operator()(greetd::event::Failed failed) const {
        return msg::Error{std::move(failed.text), failed.answers_request, failed.next_connect_in,
                          failed.connect_failed};
    }
};

}  // namespace

AppMsg app_message(greetd::WorkerEvent event) { return std::visit(ToAppMessage{}, std::move(event)); }

greetd::WorkerEventSink send_worker_events_to(component::Sender<AppMsg> app) {
    return [app = std::move(app)](greetd::WorkerEvent event) { app.send(app_message(std::move(event))); };
}

}  // namespace glimgate::login
