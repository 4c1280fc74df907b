#pragma once
// Asks logind over the system D-Bus whether it may suspend, restart or power off, and
// asks it to. Everything is asynchronous on the GTK main context: replies arrive as
// values through callbacks, each within the time limit or as a NoAnswer failure, and
// never before the call that asked has returned.
// Create, use and destroy on the GTK main thread only.

#include "power/outcome.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <variant>
#include <vector>

namespace glimgate::power {

using CapabilityResult = std::variant<Capability, PowerFailure>;
using ActionResult = std::variant<ActionAccepted, PowerFailure>;

class LogindClient {
public:
    static constexpr std::chrono::milliseconds default_time_limit{10000};

    // The limit bounds each call from its start, connecting to the bus included.
    explicit LogindClient(std::chrono::milliseconds time_limit = default_time_limit);
    // Calls still running are dropped: their callbacks never run.
    ~LogindClient();
    LogindClient(const LogindClient&) = delete;
    LogindClient& operator=(const LogindClient&) = delete;

    void ask_capability(PowerAction action, std::function<void(CapabilityResult)> done);
    // Without interaction: logind must allow it outright.
    void request(PowerAction action, std::function<void(ActionResult)> done);

    struct State;

private:
    std::shared_ptr<State> state_;
};

// Asks about each configured action at once and hands back those logind offers, in the
// configured order, once every answer (or failure) is in; never before this returns.
// Failures are passed to on_failure (for the log) and count as not offered. Once the
// client is gone, done is not called unless nothing was configured.
void ask_offered_actions(LogindClient& client, const std::vector<PowerAction>& configured,
                         std::function<void(std::vector<PowerAction>)> done,
                         std::function<void(PowerAction, const PowerFailure&)> on_failure = {});

// Asking again about the actions whose question failed (no system bus yet, logind not yet
// running or not answering in time): after `first`, doubling, at most `rounds` more times.
// A refusal is an answer and is not asked again.
struct AskAgain {
    std::chrono::milliseconds first{2000};
    int rounds = 5;
};

// ask_offered_actions, then again while a question failed; done gets what each round offers.
// Ends with the client.
void keep_asking_offered_actions(const std::shared_ptr<LogindClient>& client,
                                 const std::vector<PowerAction>& configured, AskAgain again,
                                 std::function<void(std::vector<PowerAction>)> done,
                                 std::function<void(PowerAction, const PowerFailure&)> on_failure = {});

}  // namespace glimgate::power
