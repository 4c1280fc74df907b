#include "login/login_entry.hpp"

#include "login/caps_lock.hpp"

#include <gtk/gtk.h>
#include <spdlog/spdlog.h>

namespace glimgate::login {

namespace {

void for_each_entry(const AnswerField& field, const auto& visit) {
    visit(static_cast<Gtk::Widget&>(*field.plain));
    visit(static_cast<Gtk::Widget&>(*field.masked));
}

}  // namespace

LoginEntry::LoginEntry(const AnswerField& field, bool caps_lock_warning, bool caps_lock_on)
    : field_(field), secret_(*field.masked), warning_{caps_lock_warning, field.is_masked(), caps_lock_on} {
    sync_caps_lock_warning();
}

void LoginEntry::ask_username(bool open) {
    field_.plain->set_text("");
    mask(false);
    set_question("Username");
    field_.icon->set_from_icon_name("avatar-default-symbolic");
    set_open(open);
}

void LoginEntry::await_password(bool open) {
    // What was typed goes; an empty field is left alone, since every change to the text restarts the
    // cursor's blink, and each blink costs frames.
    if (field_.is_masked() && typed_length() > 0) forget_masked();
    mask(true);
    set_question("Password");
    field_.icon->set_from_icon_name("dialog-password-symbolic");
    set_open(open);
}

void LoginEntry::ask(const Glib::ustring& question, bool visible) {
    mask(!visible);
    set_question(question);
    field_.icon->set_from_icon_name("dialog-password-symbolic");
    set_open(true);
}

greetd::SecretText LoginEntry::take_answer() {
    if (field_.is_masked()) return secret_.take();
    return greetd::SecretText(gtk_editable_get_text(GTK_EDITABLE(field_.plain->gobj())));
}

std::string LoginEntry::shown_text() const {
    if (field_.is_masked()) return {};
    return field_.plain->get_text();
}

void LoginEntry::lock() {
    // A fresh buffer for a shown answer: clearing the old one would leave its bytes where they were.
    if (field_.plain->get_text_length() > 0) field_.plain->set_buffer(Gtk::EntryBuffer::create());
    forget_masked();
    set_open(false);
}

void LoginEntry::close() { set_open(false); }

void LoginEntry::clear() {
    field_.plain->set_text("");
    forget_masked();
}

void LoginEntry::set_open(bool open) { field_.frame->set_sensitive(open); }

// The password entry holds only stand-ins; what they stood for is wiped with them.
void LoginEntry::forget_masked() {
    if (gtk_editable_get_text(GTK_EDITABLE(field_.masked->gobj()))[0] != '\0') field_.masked->set_text("");
    secret_.forget();
}

void LoginEntry::caps_lock_changed(bool on) {
    warning_.caps_lock_on = on;
    sync_caps_lock_warning();
}

void LoginEntry::sync_caps_lock_warning() {
    const bool shown = warning_.shown();
    if (shown == warning_shown_) return;
    warning_shown_ = shown;
    spdlog::debug("caps lock warning {}", shown ? "shown" : "hidden");
    show_caps_lock_warning(*field_.frame, *field_.caps_lock_icon, shown);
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

// On both entries: the one that has the focus when the text comes is the one a screen reader reads.
void LoginEntry::sync_description() {
    std::string description = announced_;
    if (warning_shown_)
        description += description.empty() ? caps_lock_warning_text : std::string(". ") + caps_lock_warning_text;
    for_each_entry(field_, [&](Gtk::Widget& entry) {
        auto* accessible = GTK_ACCESSIBLE(entry.gobj());
        if (description.empty()) gtk_accessible_reset_property(accessible, GTK_ACCESSIBLE_PROPERTY_DESCRIPTION);
        else gtk_accessible_update_property(accessible, GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, description.c_str(), -1);
    });
}

void LoginEntry::set_question(const Glib::ustring& question) {
    field_.plain->set_placeholder_text(question);
    field_.masked->property_placeholder_text() = question;
    // Without a name of its own an entry is announced by its type name.
    for_each_entry(field_, [&](Gtk::Widget& entry) {
        gtk_accessible_update_property(GTK_ACCESSIBLE(entry.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                       question.empty() ? "Answer" : question.c_str(), -1);
    });
}

// A masked answer goes into the password entry (secret_input.hpp keeps it out of GTK). Keys typed
// ahead into it do not carry over to a question whose answer is shown.
void LoginEntry::mask(bool masked) {
    warning_.masked_prompt = masked;
    sync_caps_lock_warning();
    if (masked == field_.is_masked()) return;
    const bool had_focus = field_.has_focus();
    if (!masked) forget_masked();
    field_.masked->set_visible(masked);
    field_.plain->set_visible(!masked);
    if (had_focus) field_.focus_without_selecting();
}

}  // namespace glimgate::login
