#include "login/view.hpp"

#include "login/account_icon.hpp"
#include "login/answer_field.hpp"
#include "login/caps_lock.hpp"
#include "login/layout_indicator.hpp"
#include "login/name_factories.hpp"
#include "login/spinner.hpp"
#include "power/outcome.hpp"

#include <gdk/gdkkeysyms.h>
#include <glibmm/signalproxy.h>
#include <gtkmm/button.h>
#include <gtkmm/dropdown.h>
#include <gtkmm/eventcontrollerfocus.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/image.h>
#include <gtkmm/popover.h>
#include <gtkmm/revealer.h>
#include <gtkmm/stringlist.h>
#include <gtkmm/stylecontext.h>
#include <sigc++/adaptors/track_obj.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>

namespace glimgate::login {

namespace {

// An open list may be this wide before its names are cut.
constexpr int widest_listed_name = 40;
// Long enough to see the card grow rather than jump, short enough not to hold anyone up.
constexpr unsigned reveal_milliseconds = 160;
constexpr const char* opaque_popups_css_class = "opaque-popups";

Gtk::Box* make_box(Gtk::Orientation orientation, int spacing, std::initializer_list<const char*> classes) {
    auto* box = Gtk::make_managed<Gtk::Box>(orientation, spacing);
    for (const char* css_class : classes) box->add_css_class(css_class);
    return box;
}

void hide_from_screen_readers(Gtk::Widget& widget) {
    gtk_accessible_update_state(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
}

void set_accessible_label(Gtk::Widget& widget, const std::string& label) {
    gtk_accessible_update_property(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, label.c_str(), -1);
}

template <class Visit>
void for_each_descendant(Gtk::Widget& widget, const Visit& visit) {
    for (auto* child = widget.get_first_child(); child != nullptr; child = child->get_next_sibling()) {
        visit(*child);
        for_each_descendant(*child, visit);
    }
}

// "Session: Sway": the picker and the button inside it that takes focus say what is chosen, so the
// person hears it on reaching the picker and again after each pick.
void name_after_choice(Gtk::DropDown& drop_down, const std::vector<Glib::ustring>& strings, const char* label) {
    const auto chosen = drop_down.get_selected();
    const std::string name =
        chosen < strings.size() ? std::string(label) + ": " + std::string(strings[chosen]) : std::string(label);
    set_accessible_label(drop_down, name);
    for (auto* child = drop_down.get_first_child(); child != nullptr; child = child->get_next_sibling()) {
        if (GTK_IS_TOGGLE_BUTTON(child->gobj())) set_accessible_label(*child, name);
    }
}

// GTK puts a drop-down's list under the drop-down, which begins after the row's icon: the list would
// stand off to one side of the row and be narrower. It is put under the whole row, as wide.
void align_list_with_row(Gtk::DropDown& drop_down, Gtk::Widget& row) {
    Gtk::Popover* list = nullptr;
    for (auto* child = drop_down.get_first_child(); child != nullptr; child = child->get_next_sibling())
        if (auto* popover = dynamic_cast<Gtk::Popover*>(child)) list = popover;
    if (list == nullptr) return;
    list->signal_show().connect([&drop_down, &row, list] {
        graphene_rect_t row_box;
        graphene_rect_t drop_box;
        if (!gtk_widget_compute_bounds(row.gobj(), row.gobj(), &row_box)
            || !gtk_widget_compute_bounds(GTK_WIDGET(drop_down.gobj()), row.gobj(), &drop_box))
            return;
        // GTK lines the list up with the drop-down by the edge its alignment names (the start, in 4.8).
        const float row_left = row_box.origin.x;
        const float drop_left = drop_box.origin.x;
        const float row_right = row_left + row_box.size.width;
        const float drop_right = drop_left + drop_box.size.width;
        float moved = ((row_left + row_right) - (drop_left + drop_right)) / 2;
        if (list->get_halign() == Gtk::Align::START) moved = row_left - drop_left;
        else if (list->get_halign() == Gtk::Align::END) moved = row_right - drop_right;
        list->set_offset(static_cast<int>(std::lround(moved)), 0);
        // The popover's framed part (its first child) holds the list; the frame's width is the stylesheet's.
        auto* frame = list->get_first_child();
        auto* inner = list->get_child();
        if (frame == nullptr || inner == nullptr) return;
        const auto style = frame->get_style_context();
        const auto padding = style->get_padding();
        const auto border = style->get_border();
        const int framing = padding.get_left() + padding.get_right() + border.get_left() + border.get_right();
        inner->set_size_request(std::max(0, static_cast<int>(std::lround(row_box.size.width)) - framing), -1);
        spdlog::debug("list under its row: moved {} px, {} px wide", std::lround(moved), row_box.size.width);
    });
}

// A fixed frame of the stylesheet's size; what it shows is centred in it.
Gtk::Box* make_icon_frame(const char* css_class) {
    auto* frame = make_box(Gtk::Orientation::HORIZONTAL, 0, {css_class});
    frame->set_valign(Gtk::Align::CENTER);
    frame->set_hexpand(false);
    frame->set_homogeneous(true);
    return frame;
}

Gtk::DropDown* make_drop_down(const std::vector<Glib::ustring>& strings, const char* label) {
    auto* drop_down = Gtk::make_managed<Gtk::DropDown>(strings);
    drop_down->set_factory(make_chosen_name_factory());
    drop_down->set_list_factory(make_listed_name_factory(widest_listed_name));
    drop_down->set_hexpand(true);
    drop_down->set_focusable(true);
    drop_down->set_tooltip_text(label);
    // GTK's parts of the picker: its list would be read by its type name, the arrow and the text shown
    // for no choice (never the case here) are noise.
    for_each_descendant(*drop_down, [label](Gtk::Widget& part) {
        if (GTK_IS_LIST_VIEW(part.gobj())) set_accessible_label(part, std::string(label) + " choices");
        else if (GTK_IS_IMAGE(part.gobj()) || G_OBJECT_TYPE_NAME(part.gobj()) == std::string_view("GtkBuiltinIcon")
                 || (GTK_IS_LABEL(part.gobj()) && GTK_IS_STACK(gtk_widget_get_parent(part.gobj()))
                     && !part.get_child_visible()))
            hide_from_screen_readers(part);
    });
    name_after_choice(*drop_down, strings, label);
    drop_down->property_selected().signal_changed().connect(
        [drop_down, strings, label] { name_after_choice(*drop_down, strings, label); });
    return drop_down;
}

// A small button opening the menu's toggles, each sending the choice made with it.
AccessibilityWidgets make_accessibility_menu(bool screen_reader_installed, const component::Sender<AppMsg>& self) {
    AccessibilityWidgets menu;
    menu.button = Gtk::make_managed<Gtk::MenuButton>();
    menu.button->set_icon_name("preferences-desktop-accessibility-symbolic");
    menu.button->add_css_class("accessibility-button");
    menu.button->set_tooltip_text(accessibility_menu_label);
    menu.button->set_valign(Gtk::Align::CENTER);
    set_accessible_label(*menu.button, accessibility_menu_label);
    // The part that takes focus is GTK's own button inside, named after the menu button by GTK
    // itself (a name of its own would be said twice); its icon is decoration.
    for_each_descendant(*menu.button, [](Gtk::Widget& part) {
        if (GTK_IS_IMAGE(part.gobj())) hide_from_screen_readers(part);
    });
    auto* toggles = make_box(Gtk::Orientation::VERTICAL, 2, {"accessibility-menu"});
    for (const auto option : offered_options(screen_reader_installed)) {
        auto* toggle = Gtk::make_managed<Gtk::CheckButton>(std::string(option_label(option)));
        toggle->signal_toggled().connect([self, option, toggle] {
            self.send(msg::AccessibilityChosen{option, toggle->get_active()});
        });
        toggles->append(*toggle);
        menu.toggles.emplace_back(option, toggle);
    }
    auto* popover = Gtk::make_managed<Gtk::Popover>();
    // Like the drop-downs' lists: without a compositor the arrow's corner of the popup is black.
    popover->set_has_arrow(false);
    popover->set_child(*toggles);
    menu.button->set_popover(*popover);
    return menu;
}

// One small button per configured action, hidden until logind says which it offers; the row is
// shown with them, or at once with the accessibility button beside them.
PowerWidgets make_power_row(const std::vector<config::PowerAction>& actions, Gtk::Widget* beside,
                            const component::Sender<AppMsg>& self) {
    PowerWidgets power;
    if (actions.empty() && !beside) return power;
    power.beside = beside;
    power.row = make_box(Gtk::Orientation::VERTICAL, 0, {"login-power"});
    power.row->set_visible(beside != nullptr);
    auto* buttons = make_box(Gtk::Orientation::HORIZONTAL, 8, {"power-buttons"});
    buttons->set_halign(Gtk::Align::CENTER);
    for (const auto action : actions) {
        const std::string label(power::button_label(action));
        auto* button = Gtk::make_managed<Gtk::Button>(label);
        button->add_css_class("power-button");
        button->set_visible(false);
        gtk_accessible_update_property(GTK_ACCESSIBLE(button->gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, label.c_str(),
                                       -1);
        button->signal_clicked().connect([self, action] { self.send(msg::PowerPressed{action}); });
        buttons->append(*button);
        power.buttons.emplace_back(action, button);
    }
    if (beside) buttons->append(*beside);
    power.status = Gtk::make_managed<Gtk::Label>();
    power.status->add_css_class("power-status");
    power.status->set_wrap(true);
    power.status->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    power.status->set_max_width_chars(1);
    power.status->set_justify(Gtk::Justification::CENTER);
    power.status->set_visible(false);
    power.row->append(*buttons);
    power.row->append(*power.status);
    return power;
}

// The band under the entry takes room only while it shows something, and grows into it smoothly.
Gtk::Revealer* reveal_while(Gtk::Widget& child, bool shown) {
    auto* revealer = Gtk::make_managed<Gtk::Revealer>();
    revealer->set_transition_type(Gtk::RevealerTransitionType::SLIDE_DOWN);
    revealer->set_transition_duration(reveal_milliseconds);
    revealer->set_reveal_child(shown);
    revealer->set_child(child);
    return revealer;
}

// "Caps Lock is on" in words under the entry while the entry warns of it. A screen reader hears it
// from the entry's description; the words would only say it twice.
Gtk::Revealer* make_caps_lock_band(Gtk::Widget& field) {
    auto* words = Gtk::make_managed<Gtk::Label>(caps_lock_warning_text);
    words->add_css_class("caps-lock-note");
    words->set_wrap(true);
    words->set_max_width_chars(1);
    words->set_justify(Gtk::Justification::CENTER);
    hide_from_screen_readers(*words);
    auto* band = reveal_while(*words, field.has_css_class(caps_lock_css_class));
    field.property_css_classes().signal_changed().connect(sigc::track_object(
        [band, &field] { band->set_reveal_child(field.has_css_class(caps_lock_css_class)); }, *band));
    return band;
}

Gtk::Image* make_icon(const char* name) {
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name(name);
    icon->set_halign(Gtk::Align::CENTER);
    // Decoration: the drop-down beside it names what it stands for.
    gtk_accessible_update_state(GTK_ACCESSIBLE(icon->gobj()), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
    icon->set_valign(Gtk::Align::CENTER);
    return icon;
}

// Without a compositor a popup cannot be see-through: its shadow would be drawn as a black frame.
void follow_compositing(Gtk::Window& window) {
    const auto display = window.get_display();
    const auto apply = [&window, display] {
        if (display->is_composited()) window.remove_css_class(opaque_popups_css_class);
        else window.add_css_class(opaque_popups_css_class);
    };
    apply();
    display->property_composited().signal_changed().connect(sigc::track_object(apply, window));
}

struct SessionRow {
    Gtk::Widget* row;
    Gtk::DropDown* drop_down;  // none without sessions
    Gtk::Entry* command = nullptr;
    Gtk::Revealer* command_band = nullptr;
};

// The one line where the command that starts the session is typed; shown while the session list
// has command_entry_text chosen.
void add_command_entry(SessionRow& row, const component::Sender<AppMsg>& self) {
    auto* command = Gtk::make_managed<Gtk::Entry>();
    command->add_css_class("login-entry");
    command->add_css_class("login-command");
    // Takes the card's width rather than giving it one.
    command->set_width_chars(1);
    command->set_hexpand(true);
    command->set_placeholder_text("Command");
    set_accessible_label(*command, "Command");
    command->signal_activate().connect([self] { self.send(msg::CommandEntered{}); });
    row.command = command;
    row.command_band = reveal_while(*command, false);
}

SessionRow make_session_row(const std::vector<discovery::Session>& sessions, Preselection preselection,
                            bool command_entry, const component::Sender<AppMsg>& self) {
    if (sessions.empty()) {
        auto* label = Gtk::make_managed<Gtk::Label>(no_session_text);
        label->add_css_class("login-session");
        return {label, nullptr};
    }
    std::vector<Glib::ustring> names;
    names.reserve(sessions.size() + 2);
    if (preselection.last_used_first) names.emplace_back(last_used_text);
    for (const auto& session : sessions) names.emplace_back(session.name);
    if (command_entry) names.emplace_back(command_entry_text);
    auto* drop_down = make_drop_down(names, "Session");
    drop_down->set_selected(preselection.last_used_first ? 0U : static_cast<guint>(preselection.session));
    drop_down->property_selected().signal_changed().connect(
        [self, drop_down] { self.send(msg::SessionSelected{drop_down->get_selected()}); });
    auto* row = make_box(Gtk::Orientation::HORIZONTAL, 10, {"login-session", "session-row"});
    auto* icon = make_icon_frame("session-icon");
    icon->append(*make_icon(session_icon_name));
    hide_from_screen_readers(*icon);
    row->append(*icon);
    row->append(*drop_down);
    align_list_with_row(*drop_down, *row);
    SessionRow made{row, drop_down};
    if (command_entry) add_command_entry(made, self);
    return made;
}

// None without accounts; one account's name as a label, several in a drop-down. The picture
// beside it follows the account chosen.
Gtk::Box* make_user_row(const std::vector<discovery::UserEntry>& users, Preselection preselection, bool other,
                        const AccountPictures& pictures, const component::Sender<AppMsg>& self) {
    if (users.empty()) return nullptr;
    auto* user_row = make_box(Gtk::Orientation::HORIZONTAL, 10, {"login-user", "user-row"});
    auto* icon = make_icon_frame("user-icon");
    hide_from_screen_readers(*icon);
    const auto account_icon = std::make_shared<AccountIcon>(*icon, pictures);
    account_icon->show(users[preselection.user < users.size() ? preselection.user : 0].name);
    user_row->append(*icon);
    if (users.size() == 1 && !other) {
        auto* name = Gtk::make_managed<Gtk::Label>(users.front().display_name);
        name->add_css_class("user-name");
        // Fills the row (text at its start) so that it is cut only where the row ends.
        name->set_xalign(0.0F);
        name->set_hexpand(true);
        name->set_ellipsize(Pango::EllipsizeMode::END);
        name->set_max_width_chars(1);
        name->set_tooltip_text(users.front().display_name);
        user_row->append(*name);
        return user_row;
    }
    std::vector<Glib::ustring> names;
    names.reserve(users.size() + 1);
    for (const auto& user : users) names.emplace_back(user.display_name);
    if (other) names.emplace_back(other_account_text);
    auto* drop_down = make_drop_down(names, "User");
    if (preselection.user < users.size()) drop_down->set_selected(static_cast<guint>(preselection.user));
    drop_down->property_selected().signal_changed().connect(
        [self, drop_down] { self.send(msg::UserSelected{drop_down->get_selected()}); });
    drop_down->property_selected().signal_changed().connect([account_icon, drop_down, names = users] {
        const auto chosen = drop_down->get_selected();
        account_icon->show(chosen < names.size() ? names[chosen].name : std::string());
    });
    user_row->append(*drop_down);
    align_list_with_row(*drop_down, *user_row);
    return user_row;
}

Gtk::Label& make_greeting(const std::string& text) {
    auto* greeting = Gtk::make_managed<Gtk::Label>(text);
    greeting->add_css_class("login-greeting");
    // Wraps at the card's width rather than widening the card.
    greeting->set_wrap(true);
    greeting->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    greeting->set_max_width_chars(1);
    greeting->set_justify(Gtk::Justification::CENTER);
    return *greeting;
}

// gtkmm 4.8 has no signal_activate() for the password entry; GTK has the signal.
const Glib::SignalProxyInfo password_activate_info = {
    "activate", reinterpret_cast<GCallback>(&Glib::SignalProxyNormal::slot0_void_callback),
    reinterpret_cast<GCallback>(&Glib::SignalProxyNormal::slot0_void_callback)};

AnswerField make_answer_entry(const component::Sender<AppMsg>& self) {
    auto field = make_answer_field();
    // Typing is how the person begins the next attempt once one has failed.
    const auto on_changed = [self](Gtk::Editable& editable) {
        return [self, &editable] {
            if (!editable.get_text().empty()) self.send(msg::Edited{});
        };
    };
    field.plain->signal_changed().connect(on_changed(*field.plain));
    field.masked->signal_changed().connect(on_changed(*field.masked));
    field.plain->signal_activate().connect([self] { self.send(msg::Submit{}); });
    Glib::SignalProxy<void()>(field.masked, &password_activate_info).connect([self] { self.send(msg::Submit{}); });
    auto entry_focus = Gtk::EventControllerFocus::create();
    // Tests that type into the screen wait for this rather than for time.
    entry_focus->signal_enter().connect([] { spdlog::debug("entry has keyboard focus"); });
    field.frame->add_controller(entry_focus);
    return field;
}

Gtk::Label* make_status_label() {
    auto* status_label = Gtk::make_managed<Gtk::Label>();
    status_label->add_css_class("login-status");
    // Wraps at the width the entry gives the card instead of widening it.
    status_label->set_wrap(true);
    status_label->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    status_label->set_max_width_chars(1);
    status_label->set_justify(Gtk::Justification::CENTER);
    gtk_accessible_update_property(GTK_ACCESSIBLE(status_label->gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, "Status", -1);
    return status_label;
}

// Escape ends the attempt; Super+Alt+S, GNOME's shortcut, turns the screen reader on or off.
void add_window_keys(Gtk::Window& window, const component::Sender<AppMsg>& self, bool screen_reader) {
    auto keys = Gtk::EventControllerKey::create();
    keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    keys->signal_key_pressed().connect(
        [self, screen_reader](guint keyval, guint, Gdk::ModifierType state) {
            if (keyval == GDK_KEY_Escape) {
                self.send(msg::Cancel{});
                return true;
            }
            const auto held = state
                              & (Gdk::ModifierType::SUPER_MASK | Gdk::ModifierType::ALT_MASK
                                 | Gdk::ModifierType::CONTROL_MASK | Gdk::ModifierType::SHIFT_MASK);
            if (!screen_reader || (keyval != GDK_KEY_s && keyval != GDK_KEY_S)
                || held != (Gdk::ModifierType::SUPER_MASK | Gdk::ModifierType::ALT_MASK))
                return false;
            self.send(msg::ScreenReaderShortcut{});
            return true;
        },
        false);
    window.add_controller(keys);
}

}  // namespace

LoginWidgets build_login_view(Gtk::Window& window, const component::Sender<AppMsg>& self, const CardChoices& choices) {
    const auto entry = make_answer_entry(self);
    auto* status_label = make_status_label();

    const auto session_row = make_session_row(choices.sessions, choices.preselection, choices.command_entry, self);
    Gtk::Box* user_row =
        make_user_row(choices.users, choices.preselection, choices.other_account, choices.account_pictures, self);

    // Named for while it turns; until then nothing happens that a screen reader could tell.
    const auto spinner = make_spinner(checking_text);
    spinner.frame->set_halign(Gtk::Align::CENTER);
    hide_from_screen_readers(*spinner.ring);
    auto* status_band = reveal_while(*status_label, !status_label->get_text().empty());
    status_label->property_label().signal_changed().connect(
        [status_band, status_label] { status_band->set_reveal_child(!status_label->get_text().empty()); });
    auto* spinner_band = reveal_while(*spinner.frame, false);
    spinner.ring->property_css_classes().signal_changed().connect([spinner_band, ring = spinner.ring] {
        spinner_band->set_reveal_child(ring->has_css_class(spinning_css_class));
    });
    auto* card = make_box(Gtk::Orientation::VERTICAL, 0, {"login-card"});
    if (!choices.greeting.empty()) card->append(make_greeting(choices.greeting));
    if (user_row) card->append(*user_row);
    if (choices.show_layout) entry.frame->insert_child_after(*make_layout_indicator(window), *entry.masked);
    card->append(*entry.frame);
    card->append(*make_caps_lock_band(*entry.frame));
    card->append(*status_band);
    card->append(*spinner_band);
    card->append(*session_row.row);
    if (session_row.command_band) card->append(*session_row.command_band);
    AccessibilityWidgets accessibility;
    if (choices.accessibility_menu) accessibility = make_accessibility_menu(choices.screen_reader_installed, self);
    auto power = make_power_row(choices.power_actions, accessibility.button, self);
    if (power.row) card->append(*power.row);

    window.set_title("glimgate");
    follow_compositing(window);

    add_window_keys(window, self, choices.screen_reader_installed);

    return LoginWidgets{status_label,
                        entry,
                        card,
                        spinner.ring,
                        session_row.drop_down,
                        session_row.command,
                        session_row.command_band,
                        std::move(power),
                        std::move(accessibility)};
}

}  // namespace glimgate::login
