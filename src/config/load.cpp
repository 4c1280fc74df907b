/*
 * Chooses the configuration path, reads the file and turns its text into a Config. The environment
 * variable wins over the system file, which wins over the per-user file. parse_config returns
 * faults as values, and load_config turns them into a warning plus defaults, so a caller that
 * needs the fault itself calls parse_config directly.
 */
#include "config/load.hpp"

#include "config/key_depth.hpp"
#include "config/mapping.hpp"
#include <textutil/text.hpp>

#include <fmt/format.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

namespace glimgate::config {

namespace {

constexpr const char* system_config_path = "/etc/greetd/glimgate.toml";

bool exists_following_links(const char* path) {
    struct stat info {};
    // A dangling link counts as absent; a directory counts as existing, since only the success of
    // stat matters.
    return ::stat(path, &info) == 0;
}

}  // namespace

std::filesystem::path user_config_dir() {
    // A relative or empty value is passed over and HOME decides instead.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') return xdg;
    if (const char* home = std::getenv("HOME")) return std::filesystem::path(home) / ".config";
    return ".";
}

ConfigSource resolve_config_source() {
    if (const char* chosen = std::getenv("GLIMGATE_CONFIG")) return {chosen, "GLIMGATE_CONFIG"};
    if (exists_following_links(system_config_path)) return {system_config_path, "system file"};
    // The last choice is returned without a look at the disk, so the path may not exist.
    return {user_config_dir() / "glimgate" / "glimgate.toml", "per-user file"};
}

std::filesystem::path resolve_config_path() { return resolve_config_source().path; }

std::variant<Config, ConfigError> parse_config(std::string_view toml_text) {
    // Has to run before toml::parse, whose recursion is what the limit bounds.
    if (const auto where = too_many_dotted_parts(toml_text)) {
        return ConfigError{fmt::format("keys nested more than {} parts deep at line {} column {}", max_dotted_parts,
                                       where->line, where->column)};
    }
    try {
        const toml::table document = toml::parse(toml_text);
        return map_config(document);
    } catch (const toml::parse_error& error) {
        // This handler must stay ahead of the general one: parse_error derives from
        // std::exception, and the position would be lost there.
        const auto& where = error.source().begin;
        return ConfigError{fmt::format("{} at line {} column {}", error.description(), where.line, where.column)};
    } catch (const std::exception& error) {
        return ConfigError{error.what()};
    }
}

Config load_config(const std::filesystem::path& path) {
    const auto text = textutil::read_utf8_file(path);
    // A file that cannot be read gives the defaults without a message.
    if (!text) return Config{};
    auto parsed = parse_config(*text);
    if (auto* error = std::get_if<ConfigError>(&parsed)) {
        // Straight to stderr: no log filter may hide a broken configuration.
        const auto line =
            fmt::format("warning: failed to parse {}: {}; using defaults\n", path.string(), error->description);
        std::fputs(line.c_str(), stderr);
        return Config{};
    }
    return std::get<Config>(std::move(parsed));
}

}  // namespace glimgate::config
