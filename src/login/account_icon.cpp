/*
 * Shows an account's picture in a round frame, or a generic icon when there is none to show. Both
 * widgets sit in the frame from the start, and show() reads the file, decodes it to a small
 * texture and makes one of the two visible. A picture that cannot be read or decoded leaves an
 * empty texture, which selects the generic icon.
 */
#include "login/account_icon.hpp"

#include <gdkmm/pixbufloader.h>
#include <gdkmm/texture.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <variant>

namespace glimgate::login {

namespace {

// Enough pixels for the icon at any output scale; a picture is never decoded larger than this.
constexpr int decoded_edge = 96;

Glib::RefPtr<Gdk::Texture> decode_small(const std::vector<std::uint8_t>& bytes) {
    try {
        auto loader = Gdk::PixbufLoader::create();
        // Emitted during write() once the dimensions are known, the moment a smaller size can
        // still be set. Capturing a counted pointer by value would make the loader hold itself
        // alive.
        loader->signal_size_prepared().connect([&loader](int width, int height) {
            const int longest = std::max(width, height);
            if (longest <= decoded_edge) return;
            // Scales the longer side to 96: 400x300 becomes 96x72. For 1000x5 the short side
            // divides down to 0, so it is raised to 1.
            loader->set_size(std::max(1, width * decoded_edge / longest), std::max(1, height * decoded_edge / longest));
        });
        loader->write(bytes.data(), bytes.size());
        loader->close();
        auto pixbuf = loader->get_pixbuf();
        if (!pixbuf) return {};
        return Gdk::Texture::create_for_pixbuf(pixbuf);
    } catch (const Glib::Error& error) {
        spdlog::debug("account picture not shown: {}", error.what());
        return {};
    }
}

}  // namespace

AccountIcon::AccountIcon(Gtk::Box& frame, AccountPictures pictures)
    : frame_(frame),
      pictures_(std::move(pictures)),
      generic_(*Gtk::make_managed<Gtk::Image>()),
      picture_(*Gtk::make_managed<Gtk::Picture>()) {
    generic_.set_from_icon_name(account_icon_name);
    // Decoration: the name beside it says whose it is.
    for (Gtk::Widget* shown : {static_cast<Gtk::Widget*>(&generic_), static_cast<Gtk::Widget*>(&picture_)})
        gtk_accessible_update_state(GTK_ACCESSIBLE(shown->gobj()), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
    generic_.set_halign(Gtk::Align::CENTER);
    generic_.set_valign(Gtk::Align::CENTER);
    // Lets the picture be drawn below its texture's size, so it does not force the frame wider.
    picture_.set_can_shrink(true);
    picture_.set_content_fit(Gtk::ContentFit::COVER);
    picture_.set_visible(false);
    // The round frame cuts the picture to a circle.
    frame_.set_overflow(Gtk::Overflow::HIDDEN);
    frame_.append(generic_);
    frame_.append(picture_);
}

void AccountIcon::show(const std::string& account) {
    Glib::RefPtr<Gdk::Texture> texture;
    // No name yet (one still to be typed): the generic person.
    auto read = account.empty() ? discovery::PictureError::Missing
                                : discovery::read_account_picture(pictures_.directory, account, pictures_.limits);
    if (auto* bytes = std::get_if<std::vector<std::uint8_t>>(&read)) {
        texture = decode_small(*bytes);
    } else if (std::get<discovery::PictureError>(read) != discovery::PictureError::Missing) {
        spdlog::debug("account picture of {} not shown: {}", account,
                      discovery::display(std::get<discovery::PictureError>(read)));
    }
    // An empty texture also clears the picture of the account shown before.
    picture_.set_paintable(texture);
    picture_.set_visible(static_cast<bool>(texture));
    generic_.set_visible(!texture);
    if (texture) frame_.add_css_class("picture");
    else frame_.remove_css_class("picture");
}

}  // namespace glimgate::login
