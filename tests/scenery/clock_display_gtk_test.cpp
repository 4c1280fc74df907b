// One clock for every window: each window's labels show the time when they are made and again on
// every tick, a window's labels are let go once it is gone, and every window's scenery is laid out
// by the one builder.
#include "scenery/clock_display.hpp"
#include "scenery/login_column.hpp"
#include "scenery/screen_layers.hpp"

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace glimgate;

namespace {

// Patterns whose text does not depend on the time.
config::Clock fixed_patterns(std::string date_format = "on %%") { return config::Clock{"%%", std::move(date_format)}; }

std::vector<Gtk::Widget*> children_of(Gtk::Widget& parent) {
    std::vector<Gtk::Widget*> children;
    for (auto* child = parent.get_first_child(); child != nullptr; child = child->get_next_sibling())
        children.push_back(child);
    return children;
}

// Each part's own class (the one GTK did not add); a part without one, the clock's header,
// stands for its children.
std::vector<std::string> classes_in(Gtk::Widget& column) {
    std::vector<std::string> classes;
    for (auto* child : children_of(column)) {
        const auto names = child->get_css_classes();
        const auto own = std::find_if(names.begin(), names.end(),
                                      [](const Glib::ustring& name) { return name.find("login-") == 0; });
        if (own != names.end()) {
            classes.emplace_back(*own);
            continue;
        }
        const auto inner = classes_in(*child);
        classes.insert(classes.end(), inner.begin(), inner.end());
    }
    return classes;
}

}  // namespace

TEST(ClockDisplay, EveryWindowsLabelsShowTheTimeFromTheStartAndOnEveryTick) {
    ClockDisplay clock(fixed_patterns());
    auto login = std::make_unique<Gtk::Window>();
    auto backdrop = std::make_unique<Gtk::Window>();
    build_window_content(*login, {"Login screen", {}, {}, &clock});
    build_window_content(*backdrop, {"Backdrop", {}, {}, &clock});
    ASSERT_EQ(clock.windows(), 2u);

    std::vector<ClockLabels> labels;
    for (auto* window : {login.get(), backdrop.get()}) {
        // The clock's header over the darkening behind it.
        auto* header = children_of(*children_of(*window->get_child()).back()).back();
        const auto shown = children_of(*header);
        ASSERT_EQ(shown.size(), 3u);
        labels.push_back({dynamic_cast<Gtk::Label*>(shown[0]), dynamic_cast<Gtk::Label*>(shown[1])});
    }
    for (const auto& [time, date] : labels) {
        EXPECT_EQ(time->get_text(), "%");
        EXPECT_EQ(date->get_text(), "on %");
        time->set_text("stale");
        date->set_text("stale");
    }
    clock.show_time();
    for (const auto& [time, date] : labels) {
        EXPECT_EQ(time->get_text(), "%");
        EXPECT_EQ(date->get_text(), "on %");
    }

    backdrop.reset();
    clock.show_time();
    EXPECT_EQ(clock.windows(), 1u);
}

TEST(ClockDisplay, WithoutADatePatternTheDateLineIsHiddenForGood) {
    ClockDisplay clock(fixed_patterns(""));
    const auto labels = clock.add_labels();
    EXPECT_FALSE(labels.date->get_visible());
    EXPECT_EQ(labels.clock->get_margin_bottom(), 0);
    clock.show_time();
    EXPECT_EQ(labels.date->get_text(), "");
    EXPECT_EQ(labels.clock->get_text(), "%");

    ClockDisplay dated(fixed_patterns());
    EXPECT_EQ(dated.add_labels().clock->get_margin_bottom(), 4);
}

TEST(WindowContent, EveryWindowHasTheSameLayersAndColumnAroundItsContent) {
    ClockDisplay clock(fixed_patterns());
    struct Case {
        const char* name;
        bool with_clock;
        bool with_content;
        std::vector<std::string> column;  // each shown part's last CSS class
    } cases[] = {
        {"Login screen", true, true, {"login-scrim", "login-clock", "login-date", "login-rule", "login-card"}},
        {"Backdrop", true, false, {"login-scrim", "login-clock", "login-date", "login-rule"}},
        {"Backdrop", false, false, {}},
    };
    for (const auto& c : cases) {
        Gtk::Window window;
        Gtk::Widget* content = nullptr;
        if (c.with_content) {
            content = Gtk::make_managed<Gtk::Box>();
            content->add_css_class("login-card");
        }
        auto* column = build_window_content(window, {c.name, {}, {}, c.with_clock ? &clock : nullptr, content});
        EXPECT_TRUE(window.has_css_class("glimgate"));
        const auto layers = children_of(*window.get_child());
        ASSERT_EQ(layers.size(), c.column.empty() ? 2u : 3u) << c.name;
        EXPECT_TRUE(layers[1]->has_css_class("login-veil"));
        if (c.column.empty()) {
            EXPECT_EQ(column, nullptr);
            continue;
        }
        ASSERT_EQ(column, layers[2]);
        // The card keeps its place under the clock only in the column that places the two.
        EXPECT_EQ(dynamic_cast<LoginColumn*>(column) != nullptr, c.with_content) << c.name;
        EXPECT_EQ(classes_in(*column), c.column) << c.name;
    }
}
