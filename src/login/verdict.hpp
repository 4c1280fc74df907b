#pragma once
// greetd reports a failed PAM step as the step's name and PAM's result code
// ("pam_authenticate: AUTH_ERR"). Those are shown as a sentence a person can act on;
// anything else greetd says is shown as it came.

#include <string>
#include <string_view>

namespace glimgate::login {

std::string verdict_text(std::string_view description);

}  // namespace glimgate::login
