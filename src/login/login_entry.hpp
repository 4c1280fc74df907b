#pragma once
// The answer field's states: its question, icon, masking and whether it takes input. Nothing
// else changes these, so each state is written once.

#include "greetd/secret_text.hpp"
#include "login/answer_field.hpp"
#include "login/caps_lock_state.hpp"
#include "login/secret_input.hpp"

#include <string>

namespace glimgate::login {

class LoginEntry {
public:
    // caps_lock_warning: warn while the answer is masked and Caps Lock is on.
    explicit LoginEntry(const AnswerField& field, bool caps_lock_warning = true, bool caps_lock_on = false);

    // No account list: the person types a user name; open only when there is a session to start.
    void ask_username(bool open);
    // An account is chosen and greetd's password question is on its way. Masked from the first key,
    // open when a fast typist may start before the question arrives.
    void await_password(bool open);
    // greetd's own question, masked unless its answer may be shown.
    void ask(const Glib::ustring& question, bool visible);
    // The answer as typed; a masked one never passed through GTK's text.
    greetd::SecretText take_answer();
    // The answer is on its way: the text goes with its buffer, the field takes nothing until the next question.
    void lock();
    // The session starts: the field takes nothing more.
    void close();
    void clear();
    void set_open(bool open);
    void caps_lock_changed(bool on);
    // Has a screen reader speak the text now: it reads out a change of the focused entry's
    // description, and the person's attention is on the entry. Empty: nothing more to say.
    void announce(const std::string& text);
    bool caps_lock_warning_shown() const { return warning_shown_; }

    // What the plain entry holds: a typed user name.
    std::string shown_text() const;
    // Characters typed, masked or not.
    int typed_length() const { return field_.shown_length(); }
    bool open() const { return field_.frame->get_sensitive(); }
    void focus() const { field_.focus_without_selecting(); }

private:
    void set_question(const Glib::ustring& question);
    void mask(bool masked);
    void forget_masked();
    void sync_caps_lock_warning();
    void sync_description();

    AnswerField field_;
    SecretInput secret_;
    CapsLockWarning warning_;
    bool warning_shown_ = false;
    std::string announced_;
};

}  // namespace glimgate::login
