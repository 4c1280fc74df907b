#pragma once
// When the login screen warns about Caps Lock: only while the entry asks for a secret
// (its text is masked, so a wrong case cannot be seen) and Caps Lock is on.

namespace glimgate::login {

struct CapsLockWarning {
    bool enabled = true;  // [caps_lock] warning
    bool masked_prompt = false;
    bool caps_lock_on = false;

    constexpr bool shown() const { return enabled && masked_prompt && caps_lock_on; }
};

}  // namespace glimgate::login
