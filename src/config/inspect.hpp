#pragma once
// The configuration as an administrator checks it: the same file and the same
// record the greeter would use, plus everything the greeter passes over in silence.

#include "config/config.hpp"
#include "config/load.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace glimgate::config {

struct ConfigInspection {
    ConfigSource source;
    bool present = false;                     // something exists at the path
    std::optional<std::string> read_problem;  // why the file could not be used as text
    std::optional<std::string> parse_error;   // TOML syntax or mapping fault
    std::vector<std::string> unknown;         // sections and keys the greeter ignores
    bool sets_default_session = false;        // the file chooses sessions.default itself
    Config config;                            // what the greeter would run with
};

ConfigInspection inspect_config(ConfigSource source);

// Why `path` cannot be read as UTF-8 text, or nothing when it can; a missing file is "does not exist".
std::optional<std::string> text_file_problem(const std::filesystem::path& path);

}  // namespace glimgate::config
