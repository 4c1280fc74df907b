/*
 * Creates CSS providers, fills them with text and attaches them to a whole display or to one
 * widget. A caller gets a provider from new_provider, adds it at a priority, and later changes its
 * rules by calling load_css on the same object. Without GTK or a display the program ends instead
 * of returning null.
 */
#include "gtk_css.hpp"

#include "gtk_state.hpp"

namespace theme::detail {

GdkDisplay* default_display() {
    GdkDisplay* display = gtk_is_initialized() ? gdk_display_get_default() : nullptr;
    if (display == nullptr) stop_program("no display");
    return display;
}

ObjectRef<GtkCssProvider> new_provider(std::string_view css) {
    if (!gtk_is_initialized()) stop_program("theme: GTK is not initialised");
    ObjectRef<GtkCssProvider> provider(gtk_css_provider_new());
    // Without a handler of its own GTK prints every parse error as a warning.
    connect_signal<GtkCssSection*, const GError*>(provider.get(), "parsing-error",
                                                  [](GtkCssSection*, const GError*) {});
    load_css(provider.get(), css);
    return provider;
}

void load_css(GtkCssProvider* provider, std::string_view css) {
    // The length is passed because a string_view need not end in a null byte, and an empty one may
    // hold a null pointer.
    gtk_css_provider_load_from_data(provider, css.empty() ? "" : css.data(), static_cast<gssize>(css.size()));
}

void add_to_display(GdkDisplay* display, GtkCssProvider* provider, guint priority) {
    gtk_style_context_add_provider_for_display(display, GTK_STYLE_PROVIDER(provider), priority);
}

void add_to_widget(GtkWidget* widget, GtkCssProvider* provider, guint priority) {
    gtk_style_context_add_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(provider), priority);
}

}  // namespace theme::detail
