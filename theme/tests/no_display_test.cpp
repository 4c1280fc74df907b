#include "theme/gtk.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>

namespace {

// Without a display GTK cannot be initialised, and every operation that needs
// the display stops the program instead of styling nothing.
class NoDisplay : public testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        gtk_init_check();
        ASSERT_EQ(gdk_display_get_default(), nullptr);
    }
};

TEST_F(NoDisplay, InstallThemeStops) { EXPECT_DEATH(theme::install_theme(), "^no display\n"); }

TEST_F(NoDisplay, LoadUserCssStops) { EXPECT_DEATH(theme::load_user_css("/nonexistent/style.css"), "^no display\n"); }

}  // namespace
