#pragma once
// The login entry's states: its question, icon, masking and whether it takes input. Nothing
// else changes these, so each state is written once.

#include "greetd/secret_text.hpp"
#include "login/caps_lock_state.hpp"
#include "login/secret_input.hpp"

#include <gtkmm/entry.h>

#include <string>

namespace glimgate::login {

class LoginEntry {
public:
    // caps_lock_warning: warn while the entry is masked and Caps Lock is on.
    explicit LoginEntry(Gtk::Entry& entry, bool caps_lock_warning = true, bool caps_lock_on = false);

    // No account list: the person types a user name; open only when there is a session to start.
    void ask_username(bool open);
    // An account is chosen and greetd's password question is on its way. Masked from the first key,
    // open when a fast typist may start before the question arrives.
    void await_password(bool open);
    // greetd's own question, masked unless its answer may be shown.
    void ask(const Glib::ustring& question, bool visible);
    // The answer as typed; a masked one never passed through GTK's text.
    greetd::SecretText take_answer();
    // The answer is on its way: the text goes with its buffer, the entry takes nothing until the next question.
    void lock();
    // The session starts: the entry takes nothing more.
    void close();
    void clear();
    void caps_lock_changed(bool on);
    // Has a screen reader speak the text now: it reads out a change of the focused entry's
    // description, and the person's attention is on the entry. Empty: nothing more to say.
    void announce(const std::string& text);
    bool caps_lock_warning_shown() const { return warning_shown_; }

    Gtk::Entry& widget() const { return entry_; }

private:
    void set_question(const Glib::ustring& question);
    void set_icon(const char* icon_name);
    void mask(bool masked);
    void replace_buffer(bool masked);
    void sync_caps_lock_warning();
    void sync_description();
    void hide_icon_images();

    Gtk::Entry& entry_;
    SecretInput secret_;
    CapsLockWarning warning_;
    bool warning_shown_ = false;
    std::string announced_;
};

}  // namespace glimgate::login
