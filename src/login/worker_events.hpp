#pragma once
// The login conversation worker's events as the login screen's messages.

#include "component/sender.hpp"
#include "greetd/worker_event.hpp"
#include "login/messages.hpp"

namespace glimgate::login {

AppMsg app_message(greetd::WorkerEvent event);

// A sink for the worker that sends each event on to the login screen; safe on any thread.
greetd::WorkerEventSink send_worker_events_to(component::Sender<AppMsg> app);

}  // namespace glimgate::login
