#include "login/answer_field.hpp"

#include <gtk/gtk.h>
#include <gtkmm/gestureclick.h>

namespace glimgate::login {

namespace {

constexpr int answer_width_chars = 24;

// GTK's password entry has a Caps Lock icon of its own, shown only while it has focus; the card's
// warning is shown whenever it applies and may be turned off, so GTK's is kept hidden.
void keep_own_caps_lock_icon_hidden(Gtk::PasswordEntry& entry) {
    for (auto* child = entry.get_first_child(); child != nullptr; child = child->get_next_sibling()) {
        if (!GTK_IS_IMAGE(child->gobj()) || !child->has_css_class("caps-lock-indicator")) continue;
        child->set_visible(false);
        child->property_visible().signal_changed().connect([child] {
            if (child->get_visible()) child->set_visible(false);
        });
    }
}

Gtk::Image* make_field_icon() {
    auto* icon = Gtk::make_managed<Gtk::Image>();
    // Decoration: the entry's own name says what is asked, its description tells of Caps Lock.
    gtk_accessible_update_state(GTK_ACCESSIBLE(icon->gobj()), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
    return icon;
}

}  // namespace

Gtk::Widget& AnswerField::shown() const {
    if (is_masked()) return *masked;
    return *plain;
}

Gtk::Editable& AnswerField::shown_editable() const {
    if (is_masked()) return *masked;
    return *plain;
}

int AnswerField::shown_length() const {
    const char* text = gtk_editable_get_text(GTK_EDITABLE(shown().gobj()));
    return static_cast<int>(g_utf8_strlen(text, -1));
}

bool AnswerField::has_focus() const {
    return (shown().get_state_flags() & Gtk::StateFlags::FOCUS_WITHIN) == Gtk::StateFlags::FOCUS_WITHIN;
}

void AnswerField::focus_without_selecting() const {
    if (!is_masked()) {
        gtk_entry_grab_focus_without_selecting(plain->gobj());
        return;
    }
    auto* text = gtk_editable_get_delegate(GTK_EDITABLE(masked->gobj()));
    if (GTK_IS_TEXT(text)) gtk_text_grab_focus_without_selecting(GTK_TEXT(text));
}

AnswerField make_answer_field() {
    AnswerField field;
    field.frame = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 0);
    field.frame->add_css_class(answer_field_css_class);

    field.icon = make_field_icon();
    field.icon->add_css_class("left");
    // Drawn as a lone entry draws its icon: it takes no clicks, so it is shown insensitive.
    field.icon->set_sensitive(false);
    field.caps_lock_icon = make_field_icon();
    field.caps_lock_icon->add_css_class("right");
    field.caps_lock_icon->set_visible(false);

    field.plain = Gtk::make_managed<Gtk::Entry>();
    field.masked = Gtk::make_managed<Gtk::PasswordEntry>();
    keep_own_caps_lock_icon_hidden(*field.masked);
    field.masked->set_visible(false);
    for (Gtk::Widget* entry : {static_cast<Gtk::Widget*>(field.plain), static_cast<Gtk::Widget*>(field.masked)}) {
        entry->set_hexpand(true);
        gtk_editable_set_width_chars(GTK_EDITABLE(entry->gobj()), answer_width_chars);
    }

    field.frame->append(*field.icon);
    field.frame->append(*field.plain);
    field.frame->append(*field.masked);
    field.frame->append(*field.caps_lock_icon);

    // A click anywhere on the field puts the cursor in it, as on an entry.
    auto click = Gtk::GestureClick::create();
    click->signal_pressed().connect([field](int, double, double) {
        if (!field.has_focus()) field.focus_without_selecting();
    });
    field.frame->add_controller(click);
    return field;
}

}  // namespace glimgate::login
