/*
 * Checks, with no widgets involved, that the ledger pairs each answer with the right attempt and
 * that a phase names an attempt just when it carries a number for one.
 */
#include "login/screen_state.hpp"

#include <gtest/gtest.h>

using namespace glimgate;
using namespace glimgate::login;

TEST(AttemptLedger, EachAnswerBelongsToTheAttemptOfTheOldestUnansweredRequest) {
    AttemptLedger ledger;
    EXPECT_EQ(ledger.answered(), std::nullopt) << "an answer nobody asked for belongs to no attempt";
    const auto first = ledger.begin();
    ledger.sent(first);  // create_session
    ledger.sent(first);  // a notice's empty answer
    const auto second = ledger.begin();
    EXPECT_NE(first, second);
    ledger.sent(second);
    // The sends above were first, first, second, so answers come back in that order although
    // second had begun before the first answer. The fourth call finds nothing left and is empty
    // again.
    EXPECT_EQ(ledger.answered(), first);
    EXPECT_EQ(ledger.answered(), first);
    EXPECT_EQ(ledger.answered(), second);
    EXPECT_EQ(ledger.answered(), std::nullopt);
}

TEST(ScreenState, OnlyPhasesWithGreetdBelongToAnAttempt) {
    EXPECT_EQ(attempt_of(phase::Idle{}), std::nullopt);
    EXPECT_EQ(attempt_of(phase::Busy{}), std::nullopt) << "before the first attempt";
    EXPECT_EQ(attempt_of(phase::Busy{.attempt = 3}), AttemptId{3});
    EXPECT_EQ(attempt_of(phase::Prompting{4, "Password:", false}), AttemptId{4});
    EXPECT_EQ(attempt_of(phase::Starting{5}), AttemptId{5});
    EXPECT_EQ(phase_of(phase::Prompting{}), Phase::Prompting);
    EXPECT_EQ(phase_of(phase::Starting{}), Phase::Starting);
}
