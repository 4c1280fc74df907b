// A picture that is slow to decode never holds the first frame back: the window shows its
// plain colour, and the picture fades in once it is ready. A picture decoded in time is in
// the first frame, without a fade. With motion reduced the picture neither fades nor moves.
#include "scenery/wallpaper.hpp"

#include <cairomm/context.h>
#include <gdkmm/frameclock.h>
#include <gtest/gtest.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/settings.h>
#include <gtkmm/window.h>
#include <run_until.hpp>
#include <widget_picture.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <string>
#include <vector>

using namespace glimgate;
using glimgate::testing::Picture;
using glimgate::testing::render;
using glimgate::testing::run_for;
using glimgate::testing::run_until;
using glimgate::testing::wait_for_frames;

namespace {

constexpr std::uint32_t plain_colour = 0x102030;
constexpr std::uint32_t picture_colour = 0xC08040;

PendingWallpaper::Decoded one_colour_picture() {
    auto image = Cairo::ImageSurface::create(Cairo::Surface::Format::RGB24, 320, 200);
    auto cr = Cairo::Context::create(image);
    cr->set_source_rgb((picture_colour >> 16) / 255.0, (picture_colour >> 8 & 0xFF) / 255.0,
                       (picture_colour & 0xFF) / 255.0);
    cr->paint();
    return {image, {}};
}

class WallpaperTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto provider = Gtk::CssProvider::create();
        provider->load_from_data("window { background: #102030; }");
        Gtk::StyleContext::add_provider_for_display(window.get_display(), provider,
                                                    GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        window.set_default_size(240, 160);
        window.set_decorated(false);
        window.set_child(area);
        background.mode = config::BackgroundMode::Image;
        background.path = "/decoded/by/the/test";
        background.ken_burns = false;
        // Every opacity the area is drawn with, to see a fade.
        area.add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
            opacities.push_back(area.get_opacity());
            return watch_opacity;
        });
    }

    void TearDown() override {
        if (!released) release.set_value();  // never leave the runtime thread waiting
    }

    // A decoder that finishes only when the test lets it.
    PendingWallpaper held_decode() {
        return PendingWallpaper::start_with([ready = release.get_future().share()] {
            ready.wait();
            return one_colour_picture();
        });
    }

    // The window's size and its pixel at the middle, for a failure's message.
    std::string what_shows() {
        const Picture picture = render(window);
        if (picture.width == 0) return "nothing drawn yet";
        char text[96];
        std::snprintf(text, sizeof text, "%dx%d, middle pixel %08x", picture.width, picture.height,
                      picture.at(picture.width / 2, picture.height / 2));
        return text;
    }

    // Whether the whole window shows `colour`.
    bool shows_only(std::uint32_t colour) {
        const Picture picture = render(window);
        return picture.width > 0
               && picture.pixels_near(0, 0, picture.width, picture.height, colour, 3) == picture.width * picture.height;
    }

    Gtk::Window window;
    Gtk::DrawingArea area;
    config::Background background;
    std::promise<void> release;
    bool released = false;
    std::vector<double> opacities;
    bool watch_opacity = true;  // the watch asks for every frame; off, only the wallpaper does
};

}  // namespace

TEST_F(WallpaperTest, SlowPictureLeavesThePlainColourThenFadesIn) {
    WallpaperTiming quick;
    quick.first_frame_wait = std::chrono::milliseconds(20);
    quick.fade_in = std::chrono::milliseconds(300);
    quick.ready_poll = std::chrono::milliseconds(10);
    setup_wallpaper(background, held_decode(), area, quick);
    window.present();
    ASSERT_TRUE(wait_for_frames(window, 3));  // drawn while the decoder is still held
    EXPECT_TRUE(shows_only(plain_colour));

    release.set_value();
    released = true;
    ASSERT_TRUE(run_until([&] { return shows_only(picture_colour); }));
    EXPECT_DOUBLE_EQ(area.get_opacity(), 1.0);
    const bool faded = std::any_of(opacities.begin(), opacities.end(), [](double o) { return o > 0 && o < 1; });
    EXPECT_TRUE(faded) << "the late picture appeared at once";
}

TEST_F(WallpaperTest, PictureDecodedInTimeIsInTheFirstFrame) {
    WallpaperTiming patient;
    patient.first_frame_wait = std::chrono::minutes(1);
    setup_wallpaper(background, PendingWallpaper::start_with(one_colour_picture), area, patient);
    bool drawn = false;
    bool picture_in_first_frame = false;
    window.signal_realize().connect(
        [&] {
            window.get_frame_clock()->signal_paint().connect(
                [&] {
                    if (drawn) return;
                    drawn = true;
                    picture_in_first_frame = shows_only(picture_colour);
                },
                true);
        },
        true);
    window.present();
    ASSERT_TRUE(run_until([&] { return drawn; }));
    EXPECT_TRUE(picture_in_first_frame);
    for (double opacity : opacities) EXPECT_DOUBLE_EQ(opacity, 1.0);
}

TEST_F(WallpaperTest, ReducedMotionKeepsThePictureStillUntilMotionIsWantedAgain) {
    auto settings = Gtk::Settings::get_default();
    settings->property_gtk_enable_animations() = false;
    // A large window over a small picture, so the moving picture lands on a new pixel every few frames.
    window.set_default_size(1200, 800);
    background.ken_burns = true;
    WallpaperTiming quick;
    quick.first_frame_wait = std::chrono::milliseconds(20);
    quick.ready_poll = std::chrono::milliseconds(10);
    setup_wallpaper(background, held_decode(), area, quick);
    window.present();
    ASSERT_TRUE(wait_for_frames(window, 3));
    release.set_value();
    released = true;
    ASSERT_TRUE(run_until([&] { return shows_only(picture_colour); }));
    for (double opacity : opacities) EXPECT_DOUBLE_EQ(opacity, 1.0) << "the late picture faded in";
    watch_opacity = false;

    // Nothing is awaited here: an absence is watched for a while.
    int frames = 0;
    window.get_frame_clock()->signal_paint().connect([&] { ++frames; });
    run_for(std::chrono::milliseconds(2500));
    EXPECT_EQ(frames, 0) << "the picture moved with motion reduced";

    settings->property_gtk_enable_animations() = true;
    EXPECT_TRUE(run_until([&] { return frames > 0; })) << "the picture stayed still with motion wanted";
    settings->property_gtk_enable_animations() = false;
    run_for(std::chrono::milliseconds(200));
    frames = 0;
    run_for(std::chrono::milliseconds(2500));
    EXPECT_EQ(frames, 0) << "the motion went on once reduced again";
    settings->property_gtk_enable_animations() = true;
}

TEST_F(WallpaperTest, PictureThatFailsLeavesThePlainColour) {
    setup_wallpaper(background, PendingWallpaper::start_with([] {
                        return PendingWallpaper::Decoded{{}, "not an image"};
                    }),
                    area);
    window.present();
    // Read once after three frames, this failed on a loaded CI machine with every other window of
    // the suite on the same X server; what counts is what the window settles on and keeps.
    EXPECT_TRUE(run_until([&] { return shows_only(plain_colour); })) << what_shows();
    ASSERT_TRUE(wait_for_frames(window, 3));
    EXPECT_TRUE(shows_only(plain_colour)) << what_shows();
}
