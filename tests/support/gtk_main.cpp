/*
 * Brings up GTK and gtkmm before any test runs, and exits with 1 when no display opens.
 */
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/init.h>

#include <cstdio>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!gtk_init_check()) {
        std::fputs("no display: run under xvfb-run\n", stderr);
        return 1;
    }
    Gtk::init_gtkmm_internals();
    return RUN_ALL_TESTS();
}
