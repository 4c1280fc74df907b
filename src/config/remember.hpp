#pragma once
// The [remember] settings: whether the last account and each account's last session are
// kept between runs, and where.

#include <string>

namespace glimgate::config {

struct Remember {
    bool enabled = false;
    // Owned by the greeter's account, mode 0700; made by the install, never by the greeter.
    std::string directory = "/var/cache/glimgate";
};

}  // namespace glimgate::config
