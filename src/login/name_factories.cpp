/*
 * Builds the factories that draw drop-down names: setup creates one label per list item, and bind
 * fills it with the string of the row it now stands for.
 */
#include "login/name_factories.hpp"

#include <gtkmm/label.h>
#include <gtkmm/listitem.h>
#include <gtkmm/signallistitemfactory.h>
#include <gtkmm/stringobject.h>

namespace glimgate::login {

namespace {

Glib::RefPtr<Gtk::ListItemFactory> make_name_factory(int widest_characters) {
    auto factory = Gtk::SignalListItemFactory::create();
    factory->signal_setup().connect([widest_characters](const Glib::RefPtr<Gtk::ListItem>& item) {
        auto* label = Gtk::make_managed<Gtk::Label>();
        label->set_xalign(0.0F);
        label->set_ellipsize(Pango::EllipsizeMode::END);
        // Caps the natural width. Ellipsizing alone lowers only the minimum, so a long name would
        // still ask for its full length.
        label->set_max_width_chars(widest_characters);
        label->set_hexpand(true);
        item->set_child(*label);
    });
    // GTK reuses list items for other rows, so both text and tooltip are written at each bind;
    // otherwise the previous row's name would stay.
    factory->signal_bind().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
        auto* label = dynamic_cast<Gtk::Label*>(item->get_child());
        const auto name = std::dynamic_pointer_cast<Gtk::StringObject>(item->get_item());
        if (!label || !name) return;
        label->set_text(name->get_string());
        label->set_tooltip_text(name->get_string());
    });
    return factory;
}

}  // namespace

// One character of natural width: the button takes what the card's width leaves it.
Glib::RefPtr<Gtk::ListItemFactory> make_chosen_name_factory() { return make_name_factory(1); }

Glib::RefPtr<Gtk::ListItemFactory> make_listed_name_factory(int widest_characters) {
    return make_name_factory(widest_characters);
}

}  // namespace glimgate::login
