// The card's shape as drawn with the login stylesheet: one width whatever the names, inside the
// window down to 640x360, no empty band under the entry, and nothing moving under the pointer
// between the two presses of a power button. With GLIMGATE_TEST_SHOTS naming a directory, the
// windows measured are saved there.
#include "shell/login_screen.hpp"
#include "themed_services.hpp"

#include <glib.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/label.h>
#include <gtkmm/popover.h>
#include <gtkmm/revealer.h>
#include <gtkmm/window.h>
#include <run_until.hpp>
#include <widget_picture.hpp>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

using namespace glimgate;
using namespace glimgate::login;
using config::PowerAction;
using glimgate::testing::render;
using glimgate::testing::run_until;
using glimgate::testing::wait_for_frames;

namespace {

// A place and size in whole window pixels. The all-zero default is also what box_of returns when
// it cannot measure, so settle asks for a width above zero before it trusts a box.
struct Box {
    int x = 0, y = 0, width = 0, height = 0;
    // The first row below the box: y 100 with height 40 gives 140. A widget that starts at 140
    // touches this one without overlapping it, which is why the tests compare edges with GE and
    // LE.
    int bottom() const { return y + height; }
    bool operator==(const Box&) const = default;
};

// Lets gtest print a failed comparison as, say, 300x400+490+200.
std::ostream& operator<<(std::ostream& out, const Box& box) {
    return out << box.width << "x" << box.height << "+" << box.x << "+" << box.y;
}

// Where `widget` is drawn in the window, transforms included.
Box box_of(Gtk::Widget& widget, Gtk::Widget& window) {
    graphene_rect_t bounds;
    if (!gtk_widget_compute_bounds(widget.gobj(), window.gobj(), &bounds)) return {};
    // Each value is rounded on its own: x 10.4 and width 20.4 give 10 and 20, so the right edge is
    // 30 although 30.8 would round to 31.
    const auto whole = [](float value) { return static_cast<int>(std::lround(value)); };
    return {whole(bounds.origin.x), whole(bounds.origin.y), whole(bounds.size.width), whole(bounds.size.height)};
}

discovery::Session session_named(std::string name) {
    return discovery::Session{"s", std::move(name), {"true"}, discovery::SessionKind::Wayland, {}};
}

// Parentheses make this a count and a character; braces would give a two-character string. Both
// long names are single words with no space to wrap at, and the tests compare shown text with them
// to tell whether it should be cut.
const std::string long_account(60, 'A');
const std::string long_session = std::string(100, 'S');

// The tests fill this by position, so the order of the fields matters. An empty `power` means
// start does not wait for a row of power buttons.
struct Screen {
    int width = 1280;
    int height = 800;
    std::vector<discovery::UserEntry> users{{"alice", "Alice", 1000}};
    std::vector<discovery::Session> sessions{session_named("Sway")};
    std::vector<PowerAction> power;
};

// A test calls start itself, more than once if it compares screens; each call replaces the app and
// the window, while `home` lasts for the whole test.
class CardShape : public ::testing::Test, protected glimgate::testing::DrawnScreen {
protected:
    void SetUp() override {
        home = glimgate::testing::drawing_home("shape");
        ASSERT_FALSE(home.empty());
    }

    void TearDown() override {
        // The app was built on a reference to the window, so it goes first; the directory is
        // removed once both are gone.
        app.reset();
        window.reset();
        std::filesystem::remove_all(home);
    }

    void start(const Screen& screen) {
        app.reset();
        window.reset();
        LoginInputs inputs;
        inputs.config.power.actions = screen.power;
        inputs.config.background.mode = config::BackgroundMode::Color;
        inputs.sessions = screen.sessions;
        inputs.users = screen.users;
        inputs.account_pictures.directory = home / "no-pictures";
        LoginServices services = glimgate::testing::themed_services(worker);
        services.power_confirmation = {std::chrono::seconds(60), std::chrono::milliseconds(0)};
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(screen.width, screen.height);
        window->set_resizable(false);
        app = build_login_screen(*window, mailbox.sender(), std::move(inputs), std::move(services));
        window->present();
        // The power row is waited for only when actions were asked for, as otherwise the wait
        // could run out on a row that has nothing to show.
        ASSERT_TRUE(run_until([&] {
            return window->get_width() == screen.width && app->widgets().card->get_mapped()
                   && (screen.power.empty() || app->widgets().power.row->get_visible());
        }));
        // The prompt goes in before settling, so the card is measured with its password entry, and
        // a later Submit has a prompt to answer.
        app->update(msg::Outcome{AuthPrompt{AuthPrompt::Kind::Secret, "Password:"}});
        settle();
    }

    // Until two frames in a row lay the card out alike at its own size (the entrance, which scales
    // and lifts it, and the bands' growth are over).
    void settle() {
        // Starts as the zero box, which the width check rejects, so at least two rounds are needed
        // before the card counts as still.
        Box last;
        auto& card = *app->widgets().card;
        run_until([&] {
            wait_for_frames(*window, 3);
            const Box now = box_of(card, *window);
            // The allocation leaves out transforms while box_of includes them: a card given 400
            // pixels but drawn at 0.95 measures 380, so the entrance is not over yet.
            const auto given = card.get_allocation();
            const bool own_size = now.width == given.get_width() && now.height == given.get_height();
            const bool still = now == last && now.width > 0 && own_size && !growing();
            // Kept on failed rounds too, so that each round is compared with the one just before
            // it.
            last = now;
            return still;
        });
    }

    bool growing() {
        const std::vector<Gtk::Widget*> banded{app->widgets().status_label, app->widgets().spinner};
        for (auto* widget : banded) {
            // The nearest revealer above the widget; without one, the widget does not hold settle
            // up.
            const auto* band = dynamic_cast<Gtk::Revealer*>(widget->get_ancestor(GTK_TYPE_REVEALER));
            // The first flag is the target and the second follows when the transition ends, so
            // they differ while a band opens or closes.
            if (band && band->get_reveal_child() != band->get_child_revealed()) return true;
            // The flags can agree before the band has its full room: a label 20 tall in a band of
            // 12 is still growing.
            if (band && band->get_reveal_child() && widget->get_height() > band->get_height()) return true;
        }
        return false;
    }

    Box card() { return box_of(*app->widgets().card, *window); }
    Box entry() { return box_of(*app->widgets().entry.frame, *window); }
    // The drop-down's parent, so the icon beside it counts as part of the row.
    Box session_row() { return box_of(*app->widgets().session_drop_down->get_parent(), *window); }
    Gtk::Button& button(PowerAction action) {
        for (const auto& [known, widget] : app->widgets().power.buttons)
            if (known == action) return *widget;
        // A reference has no null to return; gtest reports the exception as a failure of the test.
        throw std::runtime_error("no such button");
    }

    void save(const std::string& name) { render(*window, name.c_str()); }
};

// The text a drop-down's button shows for its choice.
Gtk::Label* shown_choice(Gtk::Widget& drop_down) {
    // A depth-first walk with its own stack. The last child pushed is looked at first, so with
    // several filled labels side by side the last one wins.
    std::vector<Gtk::Widget*> todo{&drop_down};
    while (!todo.empty()) {
        auto* widget = todo.back();
        todo.pop_back();
        // The popup list has labels of its own for the choices; going into it could return a name
        // that is not the one chosen.
        if (dynamic_cast<Gtk::Popover*>(widget)) continue;
        if (auto* label = dynamic_cast<Gtk::Label*>(widget); label && !label->get_text().empty()) return label;
        for (auto* child = widget->get_first_child(); child; child = child->get_next_sibling()) todo.push_back(child);
    }
    return nullptr;
}

TEST_F(CardShape, TheCardHasOneWidthWhateverTheNames) {
    const struct {
        const char* name;
        Screen screen;
    } cases[] = {
        {"short", {1280, 800, {{"alice", "Alice", 1000}}, {session_named("Sway")}, {}}},
        {"long-account", {1280, 800, {{"alice", long_account, 1000}}, {session_named("Sway")}, {}}},
        {"long-session",
         {1280, 800, {{"alice", "Alice", 1000}}, {session_named(long_session), session_named("Sway")}, {}}},
        {"long-listed-account",
         {1280, 800, {{"bob", long_account, 1000}, {"alice", "Alice", 1001}}, {session_named("Sway")}, {}}},
    };
    // Set by the first case and compared with in the later ones, so the short names give the
    // reference width.
    std::optional<int> width;
    for (const auto& [name, screen] : cases) {
        SCOPED_TRACE(name);
        start(screen);
        save(std::string("width-") + name + ".png");
        const Box shown = card();
        if (!width) width = shown.width;
        EXPECT_EQ(shown.width, *width);
        EXPECT_LT(shown.width, 420) << "the card is wider than a short name needs";
        const auto* choice = shown_choice(*app->widgets().session_drop_down);
        ASSERT_NE(choice, nullptr);
        EXPECT_EQ(choice->get_tooltip_text(), choice->get_text()) << "the whole name is not in the tooltip";
        // Cut only when too long for the card.
        EXPECT_EQ(choice->get_layout()->is_ellipsized(), choice->get_text().raw() == long_session);
        const auto* account = shown_choice(*app->widgets().entry.frame->get_parent()->get_first_child());
        ASSERT_NE(account, nullptr);
        // Judged by the text on show, so with two accounts listed it holds whichever of them is
        // chosen: cut if it is the long name, whole if it is not.
        EXPECT_EQ(account->get_layout()->is_ellipsized(), account->get_text().raw() == long_account);
        EXPECT_EQ(account->get_tooltip_text(), account->get_text());
    }
}

// GTK puts a drop-down's list under the drop-down alone, which begins after the row's icon: the list
// stood off to one side of the row, and was narrower.
TEST_F(CardShape, TheSessionListOpensUnderItsWholeRow) {
    start({1280, 800, {{"alice", "Alice", 1000}}, {session_named("Sway"), session_named("Weston")}, {}});
    auto& drop_down = *app->widgets().session_drop_down;
    Gtk::Popover* list = nullptr;
    for (auto* child = drop_down.get_first_child(); child; child = child->get_next_sibling()) {
        // The drop-down's direct children include its button and its popover; activating the
        // button opens the list as a click would.
        if (auto* popover = dynamic_cast<Gtk::Popover*>(child)) list = popover;
        else if (GTK_IS_TOGGLE_BUTTON(child->gobj())) gtk_widget_activate(child->gobj());
    }
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(run_until([&] { return list->get_mapped() && list->get_width() > 0; })) << "the list did not open";
    ASSERT_TRUE(wait_for_frames(*list, 2));
    save("session-list-open.png");

    // Both in the window's surface: the popup's place on it, then the framed part's within the popup.
    graphene_rect_t frame;
    // Measured within the popover, so any room the popover keeps around its framed part is not
    // taken for the list.
    ASSERT_TRUE(gtk_widget_compute_bounds(list->get_first_child()->gobj(), GTK_WIDGET(list->gobj()), &frame));
    double list_x = 0;
    double list_y = 0;
    gtk_native_get_surface_transform(GTK_NATIVE(list->gobj()), &list_x, &list_y);
    double window_x = 0;
    double window_y = 0;
    gtk_native_get_surface_transform(GTK_NATIVE(window->gobj()), &window_x, &window_y);
    const double popup_x = gdk_popup_get_position_x(GDK_POPUP(list->get_native()->get_surface()->gobj()));
    // For example, a popup at 480 with an offset of 10 and a frame starting at 10 puts the list at
    // 500, which matches a row at 480 in a window whose own offset is 20. The pixel of tolerance
    // covers the rounding in box_of.
    const double list_left = popup_x + list_x + frame.origin.x;
    const Box row = session_row();
    EXPECT_NEAR(list_left, window_x + row.x, 1.0) << "the list stands off to one side of its row";
    EXPECT_NEAR(frame.size.width, row.width, 1.0) << "the list is not as wide as its row";
}

TEST_F(CardShape, TheCardFitsTheWindowDownTo640x360) {
    const struct { int width, height; } sizes[] = {{640, 360}, {683, 384}, {800, 600}};
    for (const auto& size : sizes) {
        const std::string name = std::to_string(size.width) + "x" + std::to_string(size.height);
        SCOPED_TRACE(name);
        // The long session name and two power buttons make the card demanding in both directions
        // at each size.
        Screen screen{size.width,
                      size.height,
                      {{"alice", "Alice", 1000}},
                      {session_named(long_session)},
                      {PowerAction::Suspend, PowerAction::PowerOff}};
        start(screen);
        save("fits-" + name + ".png");
        const Box shown = card();
        EXPECT_GE(shown.x, 0);
        EXPECT_GE(shown.y, 0);
        EXPECT_LE(shown.x + shown.width, size.width);
        EXPECT_LE(shown.bottom(), size.height);
        // The column holds the clock's header, then the card; the header's first line is the time.
        auto& header = *app->widgets().card->get_parent()->get_first_child();
        // This flag is set by the parent, which may drop the header when there is no room; the
        // clock is then not measured.
        if (header.get_child_visible()) {
            const Box clock_box = box_of(*header.get_first_child(), *window);
            EXPECT_GE(clock_box.y, 0) << "the clock's top is cut";
            EXPECT_LE(clock_box.bottom(), shown.y) << "the clock covers the card";
        }
    }
}

TEST_F(CardShape, TheBandUnderTheEntryTakesRoomOnlyForWhatItShows) {
    // All defaults: 1280x800, one account, one session and no power buttons.
    start({});
    save("band-empty.png");
    // Between the entry and the session row only the row's own margin: no room for a hidden line.
    const int empty_band = session_row().y - entry().bottom();
    EXPECT_LE(empty_band, 16);
    const int top = card().y;

    // A refused answer: the verdict takes its room under the entry.
    app->widgets().entry.shown_editable().set_text("wrong");
    app->update(msg::Submit{});
    // The refusal is handed to the app as a message, so the test does not depend on a real login
    // attempt.
    app->update(msg::Error{"Login incorrect"});
    settle();
    save("band-error.png");
    const Box status = box_of(*app->widgets().status_label, *window);
    EXPECT_GT(status.height, 8) << "the error has no room";
    EXPECT_GE(status.y, entry().bottom());
    EXPECT_LE(status.bottom(), session_row().y);
    // The card may grow downwards only, so that the entry stays where the user is typing.
    EXPECT_EQ(card().y, top) << "the card's top moved as it grew";
}

TEST_F(CardShape, NothingMovesUnderThePointerBetweenTheTwoPresses) {
    // Run with and without an error text, since the open band changes the layout the prompt has to
    // fit into.
    for (const bool error_first : {false, true}) {
        SCOPED_TRACE(error_first ? "after an error text" : "at rest");
        start({1280,
               800,
               {{"alice", "Alice", 1000}},
               {session_named("Sway")},
               {PowerAction::Suspend, PowerAction::Reboot, PowerAction::PowerOff}});
        if (error_first) {
            app->widgets().entry.shown_editable().set_text("wrong");
            app->update(msg::Submit{});
            app->update(msg::Error{"Login incorrect"});
            settle();
        }
        // Filled in the same order as `after`, so the boxes are compared button by button.
        std::vector<Box> before;
        for (auto action : {PowerAction::Suspend, PowerAction::Reboot, PowerAction::PowerOff})
            before.push_back(box_of(button(action), *window));
        const Box card_before = card();

        // One press only arms the button; the second, which would confirm, is not sent.
        app->update(msg::PowerPressed{PowerAction::PowerOff});
        settle();
        save(error_first ? "armed-after-error.png" : "armed.png");
        // Shows that the press took effect; without this, unmoved buttons would prove nothing.
        ASSERT_TRUE(button(PowerAction::PowerOff).has_css_class(power_armed_css_class));
        ASSERT_TRUE(app->widgets().power.status->get_mapped()) << "the prompt is not shown";
        std::vector<Box> after;
        for (auto action : {PowerAction::Suspend, PowerAction::Reboot, PowerAction::PowerOff})
            after.push_back(box_of(button(action), *window));
        EXPECT_EQ(after, before);
        // Only the top is compared, as the height is free to change.
        EXPECT_EQ(card().y, card_before.y);
        EXPECT_FALSE(button(PowerAction::PowerOff).get_has_tooltip()) << "a tooltip would cover the prompt";
    }
}

}  // namespace
