/*
 * Runs the rule behind the Caps Lock warning through its eight combinations: enabled, masked and
 * lock on must hold together for it to show.
 */
#include "login/caps_lock_state.hpp"

#include <gtest/gtest.h>

using glimgate::login::CapsLockWarning;

TEST(CapsLockWarningState, OnlyAMaskedPromptWithCapsLockOnWarns) {
    for (const bool enabled : {false, true})
        for (const bool masked : {false, true})
            for (const bool caps : {false, true})
                EXPECT_EQ((CapsLockWarning{enabled, masked, caps}.shown()), enabled && masked && caps)
                    << enabled << masked << caps;
}
