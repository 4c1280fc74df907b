#include "monitors/monitor_layout.hpp"

#include "monitors/display_monitors.hpp"
#include "monitors/monitor_plan.hpp"
#include "scenery/screen_layers.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>

namespace glimgate {

namespace {

std::vector<Area> areas_of(const std::vector<Glib::RefPtr<Gdk::Monitor>>& monitors) {
    std::vector<Area> areas;
    for (const auto& monitor : monitors) {
        Gdk::Rectangle geometry;
        monitor->get_geometry(geometry);
        areas.push_back({geometry.get_x(), geometry.get_y(), geometry.get_width(), geometry.get_height()});
    }
    return areas;
}

}  // namespace

MonitorLayout::MonitorLayout(Gtk::Window& login_window, MonitorLayoutSettings settings, PendingWallpaper wallpaper)
    : login_window_(login_window),
      settings_(std::move(settings)),
      wallpaper_(std::move(wallpaper)),
      monitors_(login_window.get_display()->get_monitors()) {
    connections_.push_back(monitors_->signal_items_changed().connect([this](guint, guint, guint) { arrange(); }));
    connections_.push_back(login_window_.signal_realize().connect([this] { watch_login_surface(); }));
    if (login_window_.get_realized()) watch_login_surface();
    arrange();
}

MonitorLayout::~MonitorLayout() {
    for (auto& connection : connections_) connection.disconnect();
    for (auto& [monitor, connection] : named_later_) connection.disconnect();
}

void MonitorLayout::watch_connectors(const std::vector<Glib::RefPtr<Gdk::Monitor>>& monitors) {
    std::erase_if(named_later_, [&](auto& watched) {
        const bool gone = std::find(monitors.begin(), monitors.end(), watched.first) == monitors.end();
        if (gone) watched.second.disconnect();
        return gone;
    });
    for (const auto& monitor : monitors) {
        const bool watched = std::any_of(named_later_.begin(), named_later_.end(),
                                         [&](const auto& entry) { return entry.first == monitor; });
        if (!watched)
            named_later_.emplace_back(monitor,
                                      monitor->property_connector().signal_changed().connect([this] { arrange(); }));
    }
}

void MonitorLayout::watch_login_surface() {
    // The monitor a surface has entered is known only from these signals on Wayland; asking the
    // display for it before then answers with whichever monitor is at the origin. A surface may
    // be on two outputs for a moment while the compositor settles it: the card stays with the
    // first one it is still on, so a backdrop does not hop over to the card's own output.
    const auto surface = login_window_.get_surface();
    connections_.push_back(surface->signal_enter_monitor().connect([this](const Glib::RefPtr<Gdk::Monitor>& monitor) {
        spdlog::debug("login window entered {}", connector_of(monitor));
        if (std::find(login_shown_on_.begin(), login_shown_on_.end(), monitor) == login_shown_on_.end())
            login_shown_on_.push_back(monitor);
        arrange();
    }));
    connections_.push_back(surface->signal_leave_monitor().connect([this](const Glib::RefPtr<Gdk::Monitor>& monitor) {
        spdlog::debug("login window left {}", connector_of(monitor));
        std::erase(login_shown_on_, monitor);
        arrange();
    }));
    connections_.push_back(
        surface->signal_layout().connect([this](int width, int height) { follow_login_size(width, height); }));
}

void MonitorLayout::follow_login_size(int width, int height) {
    const bool spans = spans_monitors(width, height, areas_of(monitors_in(monitors_)));
    if (spans == login_spans_monitors_) return;
    login_spans_monitors_ = spans;
    if (spans) spdlog::debug("the compositor lays the login window over every monitor ({}x{})", width, height);
    arrange();
}

void MonitorLayout::put_content_on(const std::vector<Glib::RefPtr<Gdk::Monitor>>& monitors,
                                   std::optional<std::size_t> card) {
    auto* content = settings_.login_content;
    if (content == nullptr) return;
    Margins margins;
    if (login_spans_monitors_ && !monitors.empty()) {
        const auto areas = areas_of(monitors);
        margins = margins_onto(areas[card.value_or(0)], areas);
    }
    content->set_margin_start(margins.start);
    content->set_margin_end(margins.end);
    content->set_margin_top(margins.top);
    content->set_margin_bottom(margins.bottom);
}

void MonitorLayout::arrange() {
    const auto monitors = monitors_in(monitors_);
    std::vector<std::string> connectors;
    std::optional<std::size_t> login_now;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        if (!login_shown_on_.empty() && monitors[i] == login_shown_on_.front()) login_now = i;
        connectors.push_back(connector_of(monitors[i]));
    }
    watch_connectors(monitors);
    MonitorPlan plan = plan_monitors(connectors, settings_.monitors, login_now);
    put_content_on(monitors, plan.card);
    if (login_spans_monitors_) plan.backdrops.clear();

    if (!plan.place_card) {
        login_placed_on_.reset();  // an output named but gone: the compositor moves the window
    } else if (login_placed_on_ != monitors[*plan.card]) {
        login_placed_on_ = monitors[*plan.card];
        spdlog::debug("login window placed on {}", connectors[*plan.card]);
        login_window_.fullscreen_on_monitor(login_placed_on_);
    }

    std::vector<Glib::RefPtr<Gdk::Monitor>> wanted;
    if (plan.card || login_spans_monitors_) {
        for (const auto i : plan.backdrops) wanted.push_back(monitors[i]);
    } else {
        // Until the login window is shown, the backdrops of monitors still present stay.
        for (const auto& backdrop : backdrops_)
            if (std::find(monitors.begin(), monitors.end(), backdrop.monitor) != monitors.end())
                wanted.push_back(backdrop.monitor);
    }
    std::erase_if(backdrops_, [&](const Backdrop& backdrop) {
        const bool gone = std::find(wanted.begin(), wanted.end(), backdrop.monitor) == wanted.end();
        if (gone) spdlog::debug("backdrop removed from {}", connector_of(backdrop.monitor));
        return gone;
    });
    for (const auto& monitor : wanted) {
        const bool shown = std::any_of(backdrops_.begin(), backdrops_.end(),
                                       [&](const Backdrop& backdrop) { return backdrop.monitor == monitor; });
        if (!shown) backdrops_.push_back(make_backdrop(monitor));
    }
}

MonitorLayout::Backdrop MonitorLayout::make_backdrop(const Glib::RefPtr<Gdk::Monitor>& monitor) const {
    Backdrop backdrop{monitor, std::make_unique<Gtk::Window>()};
    auto& window = *backdrop.window;
    window.set_title("glimgate backdrop");
    ClockDisplay* clock = settings_.monitors.clock_on_others ? settings_.clock.get() : nullptr;
    build_window_content(window, {"Backdrop", settings_.background, wallpaper_, clock});
    if (settings_.theme_backdrop) settings_.theme_backdrop(window);
    // Window managers that focus every new window would take the keyboard from the card. (sway focuses
    // a new window only on its focused output, and refuses this request without a fresh input event.)
    window.property_is_active().signal_changed().connect([&window, this] {
        if (!window.is_active()) return;
        spdlog::debug("backdrop got the focus, handing it to the login window");
        login_window_.present();
    });
    window.fullscreen_on_monitor(monitor);
    window.set_visible(true);
    spdlog::debug("backdrop shown on {}", connector_of(monitor));
    return backdrop;
}

void keep_monitor_layout(Gtk::Window& login_window, MonitorLayoutSettings settings, PendingWallpaper wallpaper) {
    auto layout = std::make_shared<MonitorLayout>(login_window, std::move(settings), std::move(wallpaper));
    // Gone with the window's destruction, not only with its wrapper: a monitor change after that must
    // not reach a window that is no longer there.
    login_window.signal_destroy().connect([layout]() mutable { layout.reset(); });
}

}  // namespace glimgate
