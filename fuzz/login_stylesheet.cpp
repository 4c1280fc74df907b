#include "property.hpp"
#include "style/login_css.hpp"
#include <textutil/text.hpp>

#include <gtk/gtk.h>

using glimgate_fuzz::require;

namespace {

int parse_errors = 0;

void count_parse_error(GtkCssProvider*, GtkCssSection*, GError*, gpointer) { ++parse_errors; }

}  // namespace

// GTK parses stylesheets without a display, so no windowing system is needed here.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The family comes from the configuration, which is read only when it is UTF-8.
    const auto family = glimgate_fuzz::as_text(data, size);
    if (!textutil::is_valid_utf8(family)) return 0;
    const std::string css = glimgate::login_css(family);
    GtkCssProvider* provider = gtk_css_provider_new();
    g_signal_connect(provider, "parsing-error", G_CALLBACK(count_parse_error), nullptr);
    parse_errors = 0;
    gtk_css_provider_load_from_data(provider, css.data(), static_cast<gssize>(css.size()));
    g_object_unref(provider);
    require(parse_errors == 0, "every stylesheet made from a font family parses without error");
    return 0;
}
