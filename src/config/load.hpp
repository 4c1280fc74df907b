#pragma once
// Finding, reading and mapping the configuration file. Never fails: every problem
// ends in the defaults, and only a malformed file is reported (one line on stderr).

#include "config/config.hpp"

#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

namespace glimgate::config {

// GLIMGATE_CONFIG if set (even empty), else /etc/greetd/glimgate.toml if it exists,
// else <user_config_dir>/glimgate/glimgate.toml.
std::filesystem::path resolve_config_path();

// The same path, with the rule that chose it ("GLIMGATE_CONFIG", "system file", "per-user file").
struct ConfigSource {
    std::filesystem::path path;
    std::string_view rule;
};
ConfigSource resolve_config_source();

// XDG_CONFIG_HOME when absolute, else $HOME/.config, else ".".
std::filesystem::path user_config_dir();

struct ConfigError {
    std::string description;
};

// Parses TOML text and maps it; the error describes the fault (with line and column for syntax errors).
std::variant<Config, ConfigError> parse_config(std::string_view toml_text);

Config load_config(const std::filesystem::path& path);

}  // namespace glimgate::config
