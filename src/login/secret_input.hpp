#pragma once
// What is typed into the password entry never reaches GTK's text: the entry holds one stand-in
// character per typed one, and that is all GTK draws, keeps for undo, or tells assistive
// technologies over the accessibility bus (which in GTK 4.8 sends every inserted character and
// answers a request for the text, masked or not). The typed characters live here, in storage
// wiped when they go. GTK main thread only.

#include "greetd/secret_text.hpp"

#include <glibmm/refptr.h>
#include <gtk/gtk.h>
#include <gtkmm/passwordentry.h>
#include <gtkmm/text.h>

#include <utility>

namespace glimgate::login {

// What the entry holds in place of each typed character.
inline constexpr const char* secret_stand_in = "\u2022";

class SecretInput {
public:
    explicit SecretInput(Gtk::PasswordEntry& entry);
    ~SecretInput();
    SecretInput(const SecretInput&) = delete;
    SecretInput& operator=(const SecretInput&) = delete;

    // What was typed since the last take; nothing is kept.
    greetd::SecretText take() { return std::exchange(typed_, {}); }
    void forget() { typed_.clear(); }

private:
    static void on_insert(GtkEditable* editable, const char* text, int length, int* position, gpointer self);
    static void on_delete(GtkEditable* editable, int start, int end, gpointer self);

    Glib::RefPtr<Gtk::Text> text_;
    gulong insert_handler_ = 0;
    gulong delete_handler_ = 0;
    greetd::SecretText typed_;
};

}  // namespace glimgate::login
