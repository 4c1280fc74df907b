#pragma once

#include "config/config.hpp"
#include "config/load.hpp"

#include <toml++/toml.h>

#include <string>
#include <variant>
#include <vector>

namespace glimgate::config {

// Strict mapping: any wrong type or unknown mode word rejects the whole document.
std::variant<Config, ConfigError> map_config(const toml::table& document);

// Sections and keys the mapping does not read (and so ignores), each as
// "unknown key `font.size` at line 3", ordered by line.
std::vector<std::string> unknown_entries(const toml::table& document);

}  // namespace glimgate::config
