#pragma once

#include "config/config.hpp"
#include "config/load.hpp"

#include <toml++/toml.h>

#include <variant>

namespace glimgate::config {

// Strict mapping: any wrong type or unknown mode word rejects the whole document.
std::variant<Config, ConfigError> map_config(const toml::table& document);

}  // namespace glimgate::config
