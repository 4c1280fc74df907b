#pragma once
// Drop-down items that never widen the card: a long name is cut with an ellipsis, and the whole
// name stays in its tooltip and in what a screen reader reads.

#include <gtkmm/listitemfactory.h>

namespace glimgate::login {

// For the chosen item shown in the drop-down's button: as narrow as the button is.
Glib::RefPtr<Gtk::ListItemFactory> make_chosen_name_factory();
// For the open list: up to `widest_characters` wide.
Glib::RefPtr<Gtk::ListItemFactory> make_listed_name_factory(int widest_characters);

}  // namespace glimgate::login
