/*
 * Pins the sentence shown for each failure description, given as a PAM call, a colon with a space,
 * and a result code. Descriptions that do not fit a known pair of call and code must come back
 * unchanged, so a message is never lost for lack of a translation.
 */
#include "login/verdict.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using glimgate::login::verdict_text;

TEST(Verdict, PamResultCodesReadAsSentencesAndAnythingElseAsItCame) {
    struct Case {
        std::string description;
        std::string shown;
    };
    // Shared by two rows: both codes for an outdated password must lead to the same advice.
    const std::string expired_password =
        "The password has expired and must be changed: change it on a text console (Ctrl+Alt+F3) or ask your "
        "administrator";
    // The call matters as much as the code: PERM_DENIED reads "Login incorrect" from
    // pam_authenticate but "This account may not log in now" from pam_acct_mgmt. The match covers
    // the whole description, so an unknown call, a missing space after the colon or trailing words
    // leave the text as it came.
    const std::vector<Case> cases{
        {"pam_authenticate: AUTH_ERR", "Login incorrect"},
        {"pam_authenticate: USER_UNKNOWN", "Login incorrect"},
        {"pam_authenticate: CRED_INSUFFICIENT", "Login incorrect"},
        {"pam_authenticate: MAXTRIES", "Too many failed attempts: try again later"},
        {"pam_acct_mgmt: ACCT_EXPIRED", "This account has expired: ask your administrator to renew it"},
        {"pam_acct_mgmt: NEW_AUTHTOK_REQD", expired_password},
        {"pam_acct_mgmt: AUTHTOK_EXPIRED", expired_password},
        {"pam_acct_mgmt: PERM_DENIED", "This account may not log in now"},
        // pam_faillock's usual stack refuses every wrong password so.
        {"pam_authenticate: PERM_DENIED", "Login incorrect"},
        // The password was accepted by then: the account check's refusal is not a wrong password.
        {"pam_acct_mgmt: AUTH_ERR", "This account may not log in now"},
        {"pam_open_session: SESSION_ERR", "The session cannot be opened: ask your administrator"},
        {"pam_setcred: CRED_ERR", "This account's credentials cannot be set: ask your administrator"},
        {"pam_authenticate: AUTHINFO_UNAVAIL", "The account service cannot be reached: try again later"},
        // greetd's own words, and codes it may add later, are shown as they come.
        {"pam_authenticate: SOMETHING_NEW", "pam_authenticate: SOMETHING_NEW"},
        {"a session is already being configured", "a session is already being configured"},
        {"no session under configuration", "no session under configuration"},
        {"session is not ready", "session is not ready"},
        {"my_module: AUTH_ERR", "my_module: AUTH_ERR"},
        {"pam_authenticate:AUTH_ERR", "pam_authenticate:AUTH_ERR"},
        {"pam_authenticate: AUTH_ERR and more", "pam_authenticate: AUTH_ERR and more"},
        {"", ""},
    };
    // The description is printed on a mismatch, since it alone identifies the row.
    for (const auto& c : cases) EXPECT_EQ(verdict_text(c.description), c.shown) << c.description;
}
