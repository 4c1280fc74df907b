/*
 * Decides which accounts are offered, from the configuration or from the text of the password
 * file. discover_users settles the configured cases first; otherwise the login definitions give
 * the uid range, human_accounts filters, orders and merges the lines, and hidden names are taken
 * out last. Until they are copied into entries, accounts are views into the file's text, which has
 * to outlive them.
 */
#include "discovery/users.hpp"

#include <textutil/text.hpp>

#include <algorithm>
#include <array>

namespace glimgate::discovery {

namespace {

// A qualifying password-file line, still pointing into the file's text.
struct AccountView {
    std::string_view name;
    std::string_view display_name;
    std::uint32_t uid;
};

std::optional<AccountView> parse_account(std::string_view line, UidBounds bounds) {
    // name:password:uid:gid:gecos:home:shell, anything after a seventh ":" ignored.
    std::array<std::string_view, 7> fields;
    std::size_t start = 0;
    for (std::size_t i = 0; i < 6; ++i) {
        const auto colon = line.find(':', start);
        // Six colons are required: a line with fewer is refused rather than read with empty
        // fields.
        if (colon == std::string_view::npos) return std::nullopt;
        fields[i] = line.substr(start, colon - start);
        start = colon + 1;
    }
    // Without a seventh colon, find gives npos and the huge count simply reaches to the end of the
    // line.
    fields[6] = line.substr(start, line.find(':', start) - start);
    const std::string_view name = fields[0];
    const std::string_view gecos = fields[4];
    const std::string_view shell = fields[6];

    const auto uid = textutil::parse_u32(fields[2]);
    // Both bounds are inclusive, and a uid that does not parse is refused like one out of range.
    if (!uid || *uid < bounds.uid_min || *uid > bounds.uid_max) return std::nullopt;
    // An empty name cannot be logged in as; offering it would show a blank row.
    if (name.empty() || name == "nobody" || !is_login_shell(shell)) return std::nullopt;

    // Only the part before the first comma is used: `Guest User,Room 2,,` gives `Guest User`, and
    // `,,,` falls back to the account name.
    const std::string_view full_name = textutil::trim(gecos.substr(0, gecos.find(',')));
    return AccountView{name, full_name.empty() ? name : full_name, *uid};
}

UserEntry to_entry(const AccountView& view) {
    return UserEntry{std::string(view.name), std::string(view.display_name), view.uid};
}

}  // namespace

// Matching by ending covers both `/sbin/nologin` and `/usr/sbin/nologin`; an empty shell field is
// refused as well.
bool is_login_shell(std::string_view shell) {
    return !shell.empty() && !shell.ends_with("nologin") && !shell.ends_with("/false");
}

// Starts from the defaults in UidBounds. A number that does not parse leaves its bound as it was,
// and of repeated lines the last good one counts. A commented `#UID_MIN` is a token of its own and
// matches neither name.
UidBounds read_uid_bounds(std::string_view login_defs_text) {
    UidBounds bounds;
    for (std::string_view line : textutil::split_lines(login_defs_text)) {
        const auto tokens = textutil::split_whitespace(line);
        if (tokens.size() < 2) continue;
        std::uint32_t* target = tokens[0] == "UID_MIN"   ? &bounds.uid_min
                                : tokens[0] == "UID_MAX" ? &bounds.uid_max
                                                         : nullptr;
        if (!target) continue;
        if (const auto value = textutil::parse_u32(tokens[1])) *target = *value;
    }
    return bounds;
}

std::optional<UserEntry> parse_passwd_line(std::string_view line, UidBounds bounds) {
    const auto view = parse_account(line, bounds);
    if (!view) return std::nullopt;
    return to_entry(*view);
}

std::vector<UserEntry> human_accounts(std::string_view passwd_text, UidBounds bounds) {
    // Sorted and merged as views so that only the accounts kept are copied out.
    const auto lines = textutil::split_lines(passwd_text);
    std::vector<AccountView> views;
    views.reserve(lines.size());
    for (std::string_view line : lines) {
        if (const auto view = parse_account(line, bounds)) views.push_back(*view);
    }
    // Stable, so of two lines for the same account the earlier one in the file is kept.
    std::stable_sort(views.begin(), views.end(), [](const AccountView& a, const AccountView& b) {
        return a.uid != b.uid ? a.uid < b.uid : a.name < b.name;
    });
    // std::unique compares neighbours only, so it relies on the sort having put lines with equal
    // uid and name side by side. Elements from `last` on are leftovers and are not copied.
    const auto last = std::unique(views.begin(), views.end(), [](const AccountView& kept, const AccountView& next) {
        return kept.name == next.name;
    });

    std::vector<UserEntry> users;
    users.reserve(static_cast<std::size_t>(last - views.begin()));
    std::transform(views.begin(), last, std::back_inserter(users), to_entry);
    return users;
}

std::vector<UserEntry> discover_users(const config::User& user, const std::filesystem::path& passwd,
                                      const std::filesystem::path& login_defs) {
    // With prompt set the list is empty even when a name is configured.
    if (user.prompt) return {};
    const std::string_view fixed = textutil::trim(user.name);
    // The configured name is offered without a lookup, so the uid is 0 whatever the account's real
    // one, and the hidden list is not applied.
    if (!fixed.empty()) return {UserEntry{std::string(fixed), std::string(fixed), 0}};

    const auto defs_text = textutil::read_utf8_file(login_defs);
    const auto passwd_text = textutil::read_utf8_file(passwd);
    if (!passwd_text) return {};
    // Unreadable login definitions leave the default bounds in force, whereas without the password
    // file there is no account to list.
    auto accounts = human_accounts(*passwd_text, read_uid_bounds(defs_text.value_or("")));
    std::erase_if(accounts, [&](const UserEntry& account) {
        return std::find(user.hidden.begin(), user.hidden.end(), account.name) != user.hidden.end();
    });
    return accounts;
}

}  // namespace glimgate::discovery
