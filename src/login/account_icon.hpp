#pragma once
// The account's own picture beside its name where it has one, the generic person otherwise.

#include "discovery/account_picture.hpp"

#include <gtkmm/box.h>
#include <gtkmm/image.h>
#include <gtkmm/picture.h>

#include <filesystem>
#include <string>

namespace glimgate::login {

struct AccountPictures {
    std::filesystem::path directory = discovery::account_pictures_dir;
    discovery::PictureLimits limits;
};

inline constexpr const char* account_icon_name = "avatar-default-symbolic";
inline constexpr const char* session_icon_name = "video-display-symbolic";

class AccountIcon {
public:
    // Fills `frame`, the round icon box, which owns the widgets.
    AccountIcon(Gtk::Box& frame, AccountPictures pictures);

    // "" shows the generic person.
    void show(const std::string& account);
    bool shows_picture() const { return picture_.get_visible(); }

private:
    Gtk::Box& frame_;
    AccountPictures pictures_;
    Gtk::Image& generic_;
    Gtk::Picture& picture_;
};

}  // namespace glimgate::login
