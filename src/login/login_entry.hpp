#pragma once
// The login entry's states: its question, icon, masking and whether it takes input. Nothing
// else changes these, so each state is written once.

#include "login/caps_lock_state.hpp"

#include <gtkmm/entry.h>

namespace glimgate {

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
    // The answer is on its way: the text goes, the entry takes nothing until the next question.
    void lock();
    // The session starts: the entry takes nothing more.
    void close();
    void clear();
    void caps_lock_changed(bool on);
    bool caps_lock_warning_shown() const { return warning_shown_; }

    Gtk::Entry& widget() const { return entry_; }

private:
    void set_question(const Glib::ustring& question);
    void set_icon(const char* icon_name);
    void mask(bool masked);
    void sync_caps_lock_warning();

    Gtk::Entry& entry_;
    CapsLockWarning warning_;
    bool warning_shown_ = false;
};

}  // namespace glimgate
