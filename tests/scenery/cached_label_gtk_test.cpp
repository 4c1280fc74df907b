// A label that keeps its drawn text shows what a plain label shows, before and after each change
// of its text or style: a picture kept past a change would show a stale clock. So does a kept box,
// as the veil over a moving wallpaper is. Run at scale 1 and, with GDK_SCALE=2, at scale 2.
#include "scenery/cached_label.hpp"

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/window.h>
#include <widget_picture.hpp>

#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

using namespace glimgate;
using glimgate::testing::Picture;
using glimgate::testing::render;
using glimgate::testing::wait_for_frames;

namespace {

constexpr const char* style =
    ".shadowed { font-size: 40px; color: white; text-shadow: 0 3px 12px alpha(black, 0.6); }"
    ".shadowed.warm { color: #ffcc00; text-shadow: 0 1px 4px alpha(black, 0.9); }"
    ".veil { min-width: 300px; min-height: 120px; background-image: radial-gradient(ellipse 90% 90% at 50% 45%, "
    "alpha(black, 0.0) 35%, alpha(black, 0.44) 100%), linear-gradient(to bottom, red, blue); }"
    ".veil.warm { background-image: linear-gradient(to right, yellow, green); }";

// The largest difference of one channel between two pictures of the same size.
int largest_difference(const Picture& a, const Picture& b) {
    int largest = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) largest = std::max(largest, std::abs(a.pixels[i] - b.pixels[i]));
    return largest;
}

struct Change {
    const char* name;
    std::function<void(Gtk::Label&)> apply;
};

void PrintTo(const Change& change, std::ostream* out) { *out << change.name; }

class CachedLabelTest : public ::testing::TestWithParam<Change> {
protected:
    void SetUp() override {
        auto provider = Gtk::CssProvider::create();
        provider->load_from_data(style);
        Gtk::StyleContext::add_provider_for_display(window.get_display(), provider,
                                                    GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 24);
        for (Gtk::Label* label : {&plain, static_cast<Gtk::Label*>(&cached)}) {
            label->set_text("12:34");
            label->add_css_class("shadowed");
            column->append(*label);
        }
        window.set_child(*column);
        window.present();
        ASSERT_TRUE(wait_for_frames(window, 2));
    }

    // Both labels as drawn, once they have drawn their last change.
    std::pair<Picture, Picture> pictures(const std::string& name) {
        EXPECT_TRUE(wait_for_frames(window, 2));
        EXPECT_EQ(plain.get_width(), cached.get_width());
        EXPECT_EQ(plain.get_height(), cached.get_height());
        return {render(plain, ("plain-" + name + ".png").c_str()), render(cached, ("cached-" + name + ".png").c_str())};
    }

    Gtk::Window window;
    Gtk::Label plain;
    CachedLabel cached;
};

TEST_P(CachedLabelTest, ShowsWhatAPlainLabelShowsBeforeAndAfterTheChange) {
    const auto [plain_before, cached_before] = pictures("before");
    ASSERT_FALSE(cached_before.pixels.empty());
    EXPECT_LE(largest_difference(plain_before, cached_before), 1);

    GetParam().apply(plain);
    GetParam().apply(cached);
    // Drawn again twice: the first frame after a change could still be right by chance.
    const auto [plain_after, cached_after] = pictures(GetParam().name);
    ASSERT_EQ(plain_after.pixels.size(), cached_after.pixels.size());
    EXPECT_LE(largest_difference(plain_after, cached_after), 1) << "the kept picture is stale";
    if (plain_after.pixels.size() == plain_before.pixels.size()) {
        EXPECT_GT(largest_difference(plain_after, plain_before), 16) << "the change shows nothing";
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, CachedLabelTest,
                         ::testing::Values(Change{"text", [](Gtk::Label& l) { l.set_text("12:35"); }},
                                           Change{"style", [](Gtk::Label& l) { l.add_css_class("warm"); }}),
                         [](const auto& info) { return std::string(info.param.name); });

// The veil drawn plainly and drawn through a kept box, before and after its style changes.
TEST(KeptBox, ShowsWhatItsChildrenDrawBeforeAndAfterAChange) {
    auto provider = Gtk::CssProvider::create();
    provider->load_from_data(style);
    Gtk::Window window;
    Gtk::StyleContext::add_provider_for_display(window.get_display(), provider,
                                                GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 24);
    auto* plain = Gtk::make_managed<Gtk::Box>();
    auto* kept = Gtk::make_managed<KeptBox>();
    auto* veil = Gtk::make_managed<Gtk::Box>();
    for (Gtk::Box* box : {plain, veil}) box->add_css_class("veil");
    kept->append(*veil);
    column->append(*plain);
    column->append(*kept);
    window.set_child(*column);
    window.present();
    auto pictures = [&](const std::string& name) {
        EXPECT_TRUE(wait_for_frames(window, 2));
        return std::pair{render(*plain, ("veil-plain-" + name + ".png").c_str()),
                         render(*kept, ("veil-kept-" + name + ".png").c_str())};
    };
    const auto [plain_before, kept_before] = pictures("before");
    ASSERT_FALSE(kept_before.pixels.empty());
    ASSERT_EQ(plain_before.pixels.size(), kept_before.pixels.size());
    EXPECT_LE(largest_difference(plain_before, kept_before), 1);

    for (Gtk::Box* box : {plain, veil}) box->add_css_class("warm");
    const auto [plain_after, kept_after] = pictures("after");
    ASSERT_EQ(plain_after.pixels.size(), kept_after.pixels.size());
    EXPECT_LE(largest_difference(plain_after, kept_after), 1) << "the kept picture is stale";
    EXPECT_GT(largest_difference(plain_after, plain_before), 16) << "the change shows nothing";
}

}  // namespace
