#pragma once
// The login screen's state as one value: the phase of the conversation with greetd, each phase
// holding what belongs to it, beside the texts of the current attempt. An attempt is one
// conversation with greetd for one account, from its create_session to its verdict.

#include "login/status_texts.hpp"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace glimgate::login {

enum class Phase : std::uint8_t { Idle = 0, Prompting = 1, Busy = 2, Starting = 3 };

using AttemptId = std::uint64_t;

namespace phase {
// Nothing is with greetd: the card waits for the person (for a user name without an account list,
// for any key with one).
struct Idle {
    // The entry holds keys typed for a question the refused attempt never asked; the next attempt
    // waits for Enter, so a quick refusal does not turn each following key into an attempt of its own.
    bool keys_kept = false;
    bool operator==(const Idle&) const = default;
};
// A request of the attempt is with greetd, or about to be.
struct Busy {
    AttemptId attempt = 0;  // none yet: the screen is about to begin the first
    // The entry takes keys meant for greetd's coming question; closed, it takes nothing.
    bool open_for_answer = false;
    bool answer_typed_ahead = false;  // Enter was pressed on them
    bool answer_sent = false;         // the request is the answer to greetd's question
    bool automatic = false;           // begun by the screen itself, not by the person
    bool held_back = false;           // waiting before asking greetd again, after it could not be reached
    bool operator==(const Busy&) const = default;
};
// greetd's question is on the card; the entry collects the answer.
struct Prompting {
    AttemptId attempt = 0;
    std::string question;
    bool visible = false;
    bool operator==(const Prompting&) const = default;
};
// greetd was asked to start the session.
struct Starting {
    AttemptId attempt = 0;
    bool operator==(const Starting&) const = default;
};
}  // namespace phase

using ScreenPhase = std::variant<phase::Idle, phase::Busy, phase::Prompting, phase::Starting>;

inline Phase phase_of(const ScreenPhase& state) {
    switch (state.index()) {
        case 1: return Phase::Busy;
        case 2: return Phase::Prompting;
        case 3: return Phase::Starting;
        default: return Phase::Idle;
    }
}

// The attempt a phase belongs to; none while idle, nor while busy before the first one began.
inline std::optional<AttemptId> attempt_of(const ScreenPhase& state) {
    return std::visit(
        [](const auto& phase) -> std::optional<AttemptId> {
            if constexpr (requires { phase.attempt; }) {
                if (phase.attempt != 0) return phase.attempt;
            }
            return std::nullopt;
        },
        state);
}

struct ScreenState {
    ScreenPhase phase;
    // Every text of the attempt, in the order they came, then its verdict; they stay until the
    // person begins the next attempt.
    std::vector<StatusText> texts;
    // Texts of an earlier attempt left up while the screen asks greetd again by itself; greetd's first
    // word in the new attempt replaces them.
    bool texts_from_earlier = false;
};

// The worker answers every request but a cancel exactly once, in the order they were queued; so
// the attempt each answer belongs to is the one that sent the oldest unanswered request.
class AttemptLedger {
public:
    AttemptId begin() { return ++last_; }
    void sent(AttemptId attempt) { unanswered_.push_back(attempt); }
    // The attempt the answer that just arrived belongs to; none for an answer nobody asked for.
    std::optional<AttemptId> answered() {
        if (unanswered_.empty()) return std::nullopt;
        const AttemptId attempt = unanswered_.front();
        unanswered_.pop_front();
        return attempt;
    }

private:
    AttemptId last_ = 0;
    std::deque<AttemptId> unanswered_;
};

}  // namespace glimgate::login
