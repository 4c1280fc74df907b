#include "login/login_entry.hpp"

#include "login/caps_lock.hpp"

#include <gtk/gtk.h>
#include <spdlog/spdlog.h>

namespace glimgate::login {

LoginEntry::LoginEntry(Gtk::Entry& entry, bool caps_lock_warning, bool caps_lock_on)
    : entry_(entry), secret_(entry), warning_{caps_lock_warning, !entry.get_visibility(), caps_lock_on} {
    entry_.set_icon_activatable(false, Gtk::Entry::IconPosition::PRIMARY);
    entry_.set_icon_sensitive(Gtk::Entry::IconPosition::PRIMARY, false);
    secret_.set_active(!entry.get_visibility());
    sync_caps_lock_warning();
}

void LoginEntry::ask_username(bool open) {
    entry_.set_text("");
    mask(false);
    set_question("Username");
    set_icon("avatar-default-symbolic");
    entry_.set_sensitive(open);
}

void LoginEntry::await_password(bool open) {
    // A fresh buffer: whatever the last one held is wiped as it is freed. An empty one is kept, since
    // every change to the text restarts the cursor's blink, and each blink costs frames.
    // The length, not the text: a copy would leave the secret in ordinary memory.
    if (entry_.get_text_length() > 0) {
        entry_.set_text("");
        mask(false);
    }
    mask(true);
    set_question("Password");
    set_icon("dialog-password-symbolic");
    entry_.set_sensitive(open);
}

void LoginEntry::ask(const Glib::ustring& question, bool visible) {
    // A text typed ahead into the masked entry is dropped with its buffer before a visible question shows it.
    mask(!visible);
    set_question(question);
    set_icon("dialog-password-symbolic");
    entry_.set_sensitive(true);
}

greetd::SecretText LoginEntry::take_answer() {
    if (secret_.active()) return secret_.take();
    return greetd::SecretText(gtk_editable_get_text(GTK_EDITABLE(entry_.gobj())));
}

void LoginEntry::lock() {
    // A fresh buffer: clearing the old one would leave its bytes where they were.
    if (entry_.get_text_length() > 0) replace_buffer(secret_.active());
    secret_.forget();
    entry_.set_sensitive(false);
}

void LoginEntry::close() { entry_.set_sensitive(false); }

void LoginEntry::clear() { entry_.set_text(""); }

void LoginEntry::caps_lock_changed(bool on) {
    warning_.caps_lock_on = on;
    sync_caps_lock_warning();
}

void LoginEntry::sync_caps_lock_warning() {
    const bool shown = warning_.shown();
    if (shown == warning_shown_) return;
    warning_shown_ = shown;
    spdlog::debug("caps lock warning {}", shown ? "shown" : "hidden");
    show_caps_lock_warning(entry_, shown);
    hide_icon_images();
    sync_description();
}

void LoginEntry::announce(const std::string& text) {
    // The same text again is news again (a second "Login incorrect"): it must change to be spoken.
    if (!text.empty() && text == announced_) {
        announced_.clear();
        sync_description();
    }
    announced_ = text;
    sync_description();
}

void LoginEntry::sync_description() {
    std::string description = announced_;
    if (warning_shown_)
        description += description.empty() ? caps_lock_warning_text : std::string(". ") + caps_lock_warning_text;
    auto* accessible = GTK_ACCESSIBLE(entry_.gobj());
    if (description.empty()) gtk_accessible_reset_property(accessible, GTK_ACCESSIBLE_PROPERTY_DESCRIPTION);
    else gtk_accessible_update_property(accessible, GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, description.c_str(), -1);
}

void LoginEntry::set_question(const Glib::ustring& question) {
    entry_.set_placeholder_text(question);
    // Without a name of its own the entry is announced by its type name.
    gtk_accessible_update_property(GTK_ACCESSIBLE(entry_.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                   question.empty() ? "Answer" : question.c_str(), -1);
}

void LoginEntry::set_icon(const char* icon_name) {
    entry_.set_icon_from_icon_name(icon_name, Gtk::Entry::IconPosition::PRIMARY);
    hide_icon_images();
}

// The icons only decorate the entry (the Caps Lock warning is in its description); unnamed, a
// screen reader announces their type name.
void LoginEntry::hide_icon_images() {
    for (auto* child = entry_.get_first_child(); child != nullptr; child = child->get_next_sibling()) {
        if (GTK_IS_IMAGE(child->gobj())) {
            gtk_accessible_update_state(GTK_ACCESSIBLE(child->gobj()), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
        }
    }
}

// What is typed while masked is kept out of GTK (secret_input.hpp); GTK's password buffer holds only
// its stand-ins.
void LoginEntry::mask(bool masked) {
    entry_.set_visibility(!masked);
    warning_.masked_prompt = masked;
    sync_caps_lock_warning();
    const bool holds_secret = GTK_IS_PASSWORD_ENTRY_BUFFER(entry_.get_buffer()->gobj());
    if (masked != holds_secret) replace_buffer(masked);
    secret_.set_active(masked);
}

void LoginEntry::replace_buffer(bool masked) {
    if (masked) entry_.set_buffer(Glib::wrap(gtk_password_entry_buffer_new()));
    else entry_.set_buffer(Gtk::EntryBuffer::create());
    // The new buffer starts empty without telling the entry's editing signals.
    secret_.forget();
}

}  // namespace glimgate::login
