#include "login/secret_input.hpp"

#include "component/widget_ref.hpp"

#include <algorithm>
#include <limits>
#include <string>

namespace glimgate::login {

SecretInput::SecretInput(Gtk::PasswordEntry& entry) {
    auto* delegate = gtk_editable_get_delegate(GTK_EDITABLE(entry.gobj()));
    if (!GTK_IS_TEXT(delegate)) return;
    // Held so the handlers can be let go of whichever of the entry and this goes first.
    text_ = strong_ref(*Glib::wrap(GTK_TEXT(delegate)));
    // Before GTK's own handler, which inserts, and before the accessibility bridge's, which
    // runs after it and announces what was inserted.
    insert_handler_ = g_signal_connect(delegate, "insert-text", G_CALLBACK(on_insert), this);
    delete_handler_ = g_signal_connect(delegate, "delete-text", G_CALLBACK(on_delete), this);
}

SecretInput::~SecretInput() {
    if (!text_) return;
    g_signal_handler_disconnect(text_->gobj(), insert_handler_);
    g_signal_handler_disconnect(text_->gobj(), delete_handler_);
}

void SecretInput::on_insert(GtkEditable* editable, const char* text, int length, int* position, gpointer self) {
    auto& input = *static_cast<SecretInput*>(self);
    if (length <= 0) return;
    input.typed_.insert_at_character(static_cast<std::size_t>(*position),
                                     std::string_view(text, static_cast<std::size_t>(length)));
    std::string stand_ins;
    for (auto count = g_utf8_strlen(text, length); count > 0; --count) stand_ins += secret_stand_in;
    g_signal_handler_block(editable, input.insert_handler_);
    gtk_editable_insert_text(editable, stand_ins.c_str(), static_cast<int>(stand_ins.size()), position);
    g_signal_handler_unblock(editable, input.insert_handler_);
    g_signal_stop_emission_by_name(editable, "insert-text");
}

void SecretInput::on_delete(GtkEditable*, int start, int end, gpointer self) {
    auto& input = *static_cast<SecretInput*>(self);
    const auto to = end < 0 ? std::numeric_limits<std::size_t>::max() : static_cast<std::size_t>(end);
    input.typed_.erase_characters(static_cast<std::size_t>(std::max(start, 0)), to);
}

}  // namespace glimgate::login
