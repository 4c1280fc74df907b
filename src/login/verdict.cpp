#include "login/verdict.hpp"

#include <array>

namespace glimgate::login {

namespace {

struct Wording {
    std::string_view code;
    std::string_view sentence;
    std::string_view step = {};  // any step when empty
};

// greetd 0.9 never calls pam_chauthtok, so an expired password cannot be changed from here.
constexpr std::string_view expired_password =
    "The password has expired and must be changed: change it on a text console (Ctrl+Alt+F3) or ask your "
    "administrator";

constexpr std::string_view may_not_log_in = "This account may not log in now";

constexpr std::array wordings{
    // The account check runs after the password was accepted: its refusal is not a wrong password.
    Wording{"AUTH_ERR", may_not_log_in, "pam_acct_mgmt"},
    Wording{"AUTH_ERR", "Login incorrect"},
    // A stack that ends on a module's "die" without a verdict of its own (pam_faillock's usual
    // set-up, after any wrong password) reports this from the password check.
    Wording{"PERM_DENIED", "Login incorrect", "pam_authenticate"},
    Wording{"CRED_INSUFFICIENT", "Login incorrect"},
    Wording{"USER_UNKNOWN", "Login incorrect"},
    Wording{"MAXTRIES", "Too many failed attempts: try again later"},
    Wording{"ACCT_EXPIRED", "This account has expired: ask your administrator to renew it"},
    Wording{"NEW_AUTHTOK_REQD", expired_password},
    Wording{"AUTHTOK_EXPIRED", expired_password},
    Wording{"PERM_DENIED", may_not_log_in},
    Wording{"AUTHINFO_UNAVAIL", "The account service cannot be reached: try again later"},
    Wording{"CRED_UNAVAIL", "This account's credentials cannot be read: ask your administrator"},
    Wording{"CRED_EXPIRED", "This account's credentials have expired: ask your administrator"},
    Wording{"CRED_ERR", "This account's credentials cannot be set: ask your administrator"},
    Wording{"SESSION_ERR", "The session cannot be opened: ask your administrator"},
    Wording{"TRY_AGAIN", "The login service is busy: try again"},
    Wording{"ABORT", "The system stopped the login: try again"},
    Wording{"CONV_ERR", "The login stopped before it finished: try again"},
};

// The step names greetd puts before a code; anything else is not one of its PAM verdicts.
constexpr std::array pam_steps{std::string_view("pam_start"), std::string_view("pam_authenticate"),
                               std::string_view("pam_acct_mgmt"), std::string_view("pam_setcred"),
                               std::string_view("pam_open_session")};

bool is_pam_step(std::string_view step) {
    for (const auto known : pam_steps) {
        if (step == known) return true;
    }
    return false;
}

}  // namespace

std::string verdict_text(std::string_view description) {
    const auto colon = description.find(": ");
    if (colon == std::string_view::npos || !is_pam_step(description.substr(0, colon))) return std::string(description);
    const auto step = description.substr(0, colon);
    const auto code = description.substr(colon + 2);
    for (const auto& wording : wordings) {
        if (wording.code == code && (wording.step.empty() || wording.step == step))
            return std::string(wording.sentence);
    }
    return std::string(description);
}

}  // namespace glimgate::login
