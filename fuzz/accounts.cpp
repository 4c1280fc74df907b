/*
 * Reads user id bounds and accounts from arbitrary text and checks that the accounts kept are
 * named, lie within those bounds and are in order.
 */
#include "discovery/users.hpp"
#include "property.hpp"

using namespace glimgate::discovery;
using glimgate_fuzz::require;

// The input is login.defs text, a NUL byte, then password file text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = glimgate_fuzz::as_text(data, size);
    const auto split = input.find('\0');
    const auto login_defs = input.substr(0, split);
    // Without a NUL, split + 1 would wrap round to 0, so that case is handled apart. The whole
    // input then serves as both texts.
    const auto passwd = split == std::string_view::npos ? std::string_view{} : input.substr(split + 1);
    const UidBounds bounds = read_uid_bounds(login_defs);
    const auto accounts = human_accounts(passwd.empty() ? input : passwd, bounds);
    for (std::size_t index = 0; index < accounts.size(); ++index) {
        const auto& account = accounts[index];
        require(!account.name.empty(), "an account has a name");
        require(account.uid >= bounds.uid_min && account.uid <= bounds.uid_max, "accounts are within the bounds");
        // Comparing neighbours is enough to prove the order; equal ids are allowed.
        if (index > 0) require(accounts[index - 1].uid <= account.uid, "accounts are sorted by user id");
    }
    return 0;
}
