#pragma once
// What the login conversation worker tells whoever started it, in greetd's terms. It calls the
// sink on the runtime thread; the login screen turns each event into its own message.

#include "greetd/client.hpp"

#include <chrono>
#include <functional>
#include <string>
#include <variant>

namespace glimgate::greetd {

namespace event {
// greetd's answer to a request other than starting the session: its next prompt or notice, or success.
struct Replied {
    Reply reply;
    bool operator==(const Replied&) const = default;
};
// greetd accepted the start request.
struct SessionStarted {
    bool operator==(const SessionStarted&) const = default;
};
// A request failed, or the connection tried at start did; the text is for the user.
struct Failed {
    std::string text;
    // False for the worker's own connection attempt at start, which no request asked for.
    bool answers_request = true;
    // After a failed connect: how long the worker holds back its next attempt, so that whoever asks
    // again can wait that long itself instead of leaving a request parked in the worker.
    std::chrono::milliseconds next_connect_in{0};
    bool connect_failed = false;  // greetd was not reached, as opposed to refusing or failing mid-exchange
    bool operator==(const Failed&) const = default;
};
}  // namespace event

using WorkerEvent = std::variant<event::Replied, event::SessionStarted, event::Failed>;
using WorkerEventSink = std::function<void(WorkerEvent)>;

}  // namespace glimgate::greetd
