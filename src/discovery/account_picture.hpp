#pragma once
// The picture an account chose for itself, as AccountsService keeps it: one file per account name
// in a folder only root may write. Read with care, since the greeter runs before anyone logs in.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace glimgate::discovery {

inline const std::filesystem::path account_pictures_dir = "/var/lib/AccountsService/icons";

enum class PictureError : std::uint8_t {
    Missing,   // no file: the account has no picture
    BadName,   // the account name would leave the folder
    NotAFile,  // a link, a folder, a device or a pipe
    NotRoots,  // written by someone other than the owner expected
    TooLarge,
    Unreadable,
};

std::string_view display(PictureError error);

struct PictureLimits {
    std::size_t largest_bytes = 1024 * 1024;
    uid_t owner = 0;
};

// The file's bytes, never following a link, and only from a regular file of the expected owner.
std::variant<std::vector<std::uint8_t>, PictureError> read_account_picture(const std::filesystem::path& directory,
                                                                           std::string_view account,
                                                                           const PictureLimits& limits = {});

}  // namespace glimgate::discovery
