#pragma once
// The accounts offered on the login screen.

#include "config/config.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace glimgate::discovery {

struct UserEntry {
    std::string name;          // sent to greetd
    std::string display_name;  // shown on the login screen
    std::uint32_t uid = 0;     // 0 for the fixed account from the configuration
};

// Inclusive range of user ids that belong to people.
struct UidBounds {
    std::uint32_t uid_min = 1000;
    std::uint32_t uid_max = 60000;
};

// Empty when the user name is to be typed; the configured account alone when
// there is one; otherwise the human accounts of the password file that are not hidden.
// With every account hidden the list is empty, and the name is typed.
std::vector<UserEntry> discover_users(const config::User& user, const std::filesystem::path& passwd = "/etc/passwd",
                                      const std::filesystem::path& login_defs = "/etc/login.defs");

// UID_MIN and UID_MAX from the text of login.defs, defaults where unset.
UidBounds read_uid_bounds(std::string_view login_defs_text);

std::optional<UserEntry> parse_passwd_line(std::string_view line, UidBounds bounds);

bool is_login_shell(std::string_view shell);

// The qualifying accounts of a password file's text, sorted by user id then
// name, with an entry dropped when it repeats the name just before it.
std::vector<UserEntry> human_accounts(std::string_view passwd_text, UidBounds bounds);

}  // namespace glimgate::discovery
