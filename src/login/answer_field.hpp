#pragma once
// The field the answer is typed into, drawn as one entry: a box in the entry's style holding the
// question's icon, the entry that takes the answer, and the Caps Lock icon. A masked answer goes
// into GTK's password entry, the one widget GTK 4.8 reports to screen readers as holding a password,
// which is what keeps them from speaking each key; an answer that may be shown goes into a plain
// entry. One of the two is shown at a time. GTK main thread only.

#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/image.h>
#include <gtkmm/passwordentry.h>

namespace glimgate::login {

// The box carries this class; its look is the entry's.
inline constexpr const char* answer_field_css_class = "login-entry";

struct AnswerField {
    Gtk::Box* frame = nullptr;
    Gtk::Image* icon = nullptr;
    Gtk::Entry* plain = nullptr;
    Gtk::PasswordEntry* masked = nullptr;
    Gtk::Image* caps_lock_icon = nullptr;

    bool is_masked() const { return masked->get_visible(); }
    Gtk::Widget& shown() const;
    Gtk::Editable& shown_editable() const;
    // Characters in the shown entry; for the masked one, the stand-ins of what was typed.
    int shown_length() const;
    bool has_focus() const;
    // Keys typed ahead stay as they are: a selection would be replaced by the next key.
    void focus_without_selecting() const;
};

// Built with the plain entry shown and the Caps Lock icon hidden.
AnswerField make_answer_field();

}  // namespace glimgate::login
