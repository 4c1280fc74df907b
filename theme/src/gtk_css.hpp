#pragma once
// Creating, loading and attaching CSS providers.

#include "gtk_object.hpp"

#include <gtk/gtk.h>

#include <string_view>

namespace theme::detail {

inline constexpr guint display_priority = GTK_STYLE_PROVIDER_PRIORITY_APPLICATION;
inline constexpr guint user_priority = GTK_STYLE_PROVIDER_PRIORITY_USER;
inline constexpr guint window_base_priority = 790;
inline constexpr guint window_extra_priority = 791;

// The default display; stops the program when there is none.
GdkDisplay* default_display();

// A provider holding the text. Parse errors are not reported: the library logs nothing.
ObjectRef<GtkCssProvider> new_provider(std::string_view css);
void load_css(GtkCssProvider* provider, std::string_view css);

void add_to_display(GdkDisplay* display, GtkCssProvider* provider, guint priority);
void add_to_widget(GtkWidget* widget, GtkCssProvider* provider, guint priority);

}  // namespace theme::detail
