/*
 * Shows the active keyboard layout's short name in a label and keeps it in step with typing.
 * make_layout_indicator() gives one shared Indicator to two callbacks, run when the window is
 * realized and when a key is pressed. Both refresh the layout list from the display, then
 * show_layout() turns the active description into a short name through the registry. The list is
 * kept as long as the display's keymap pointer stays the same and the active index fits it.
 */
#include "login/layout_indicator.hpp"

#include "login/display_layouts.hpp"
#include "login/keyboard_layouts.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtk/gtk.h>
#include <gtkmm/eventcontrollerkey.h>
#include <spdlog/spdlog.h>

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace glimgate::login {

namespace {

// The registry, read once and only where there is a layout to name.
const std::map<std::string, std::string, std::less<>>& registry_codes() {
    // A file that cannot be opened leaves an empty map here for the rest of the process; it is not
    // tried again.
    static const auto codes = [] {
        std::ifstream file(layout_registry_path, std::ios::binary);
        if (!file) {
            spdlog::debug("no keyboard layout registry at {}", layout_registry_path);
            return std::map<std::string, std::string, std::less<>>();
        }
        const std::string xml((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        return layout_codes(xml);
    }();
    return codes;
}

struct Indicator {
    Gtk::Label* label = nullptr;
    std::vector<std::string> layouts;
    // Compared for identity only, never dereferenced here.
    const void* keymap = nullptr;
    bool read = false;
    unsigned active = 0;

    // Read again when the compositor sends another keymap, or the X server a group it did not name.
    void refresh(GdkDisplay* display) {
        const void* now = display_keymap(display);
        // An empty list fails the last test even for index 0, so each key reads again until
        // layouts are known. With two layouts, index 2 also forces a new read.
        if (read && now == keymap && active < layouts.size()) return;
        read = true;
        keymap = now;
        layouts = display_layouts(display);
        spdlog::debug("keyboard layouts: {}",
                      layouts.empty() ? std::string("none named") : fmt::format("{}", fmt::join(layouts, ", ")));
    }

    void show() const { show_layout(*label, layouts, active); }
};

}  // namespace

void show_layout(Gtk::Label& label, const std::vector<std::string>& layouts, unsigned active) {
    const bool several = layouts.size() > 1;
    label.set_visible(several);
    if (!several) return;
    // Index 3 with two layouts gives the second one. The early return above keeps size() - 1 from
    // wrapping around.
    const auto& layout = layouts[std::min<std::size_t>(active, layouts.size() - 1)];
    const auto short_name = layout_short_name(registry_codes(), layout);
    if (label.get_text().raw() == short_name) return;
    spdlog::debug("keyboard layout shown: {}", short_name);
    label.set_text(short_name);
    const std::string name = "Keyboard layout " + layout;
    label.set_tooltip_text(name);
    // A screen reader would otherwise speak the label's bare short text.
    gtk_accessible_update_property(GTK_ACCESSIBLE(label.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, name.c_str(), -1);
}

Gtk::Label* make_layout_indicator(Gtk::Window& window) {
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->add_css_class(layout_css_class);
    label->set_visible(false);
    auto indicator = std::make_shared<Indicator>();
    indicator->label = label;
    // The keymap may come after the window is shown; it is read again at each key until it has come.
    const auto first_look = [indicator, &window] {
        indicator->refresh(window.get_display()->gobj());
        indicator->show();
    };
    // A window that is already realized would not send the signal for this look.
    if (window.get_realized()) first_look();
    else window.signal_realize().connect(first_look);
    auto keys = Gtk::EventControllerKey::create();
    keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    // The closure takes a raw pointer: a RefPtr held by the controller's own handler would keep
    // the controller alive for good.
    keys->signal_key_pressed().connect(
        [indicator, keys = keys.get()](guint, guint, Gdk::ModifierType) {
            auto* event = gtk_event_controller_get_current_event(GTK_EVENT_CONTROLLER(keys->gobj()));
            if (event == nullptr) return false;
            // Set before refresh(), which checks this index against the list.
            indicator->active = gdk_key_event_get_layout(event);
            indicator->refresh(gdk_event_get_display(event));
            indicator->show();
            return false;
        },
        false);
    window.add_controller(keys);
    return label;
}

}  // namespace glimgate::login
