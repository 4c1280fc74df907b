/*
 * Turns a comma-separated directive string into a default level and a list of per-target levels,
 * then answers which level applies to a target. Each item is split off and trimmed, and its level
 * name goes through parse_level, which ignores case. An item that does not parse leaves the filter
 * as it was.
 */
#include "logging/log_filter.hpp"

#include <algorithm>
#include <cctype>

namespace glimgate::logging {

namespace {

std::string_view trim_ascii(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

std::optional<spdlog::level::level_enum> parse_level(std::string_view name) {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    using namespace spdlog::level;
    if (lower == "trace") return trace;
    if (lower == "debug") return debug;
    if (lower == "info") return info;
    if (lower == "warn" || lower == "warning") return warn;
    if (lower == "error" || lower == "err") return err;
    if (lower == "critical") return critical;
    if (lower == "off") return off;
    return std::nullopt;
}

}  // namespace

// Names must match exactly, and the first match wins: with "a=info,a=debug", target a gets info.
spdlog::level::level_enum LogFilter::level_for(std::string_view target) const {
    for (const auto& [name, level] : targets)
        if (name == target) return level;
    return default_level;
}

LogFilter parse_log_filter(std::optional<std::string_view> directives) {
    LogFilter filter;
    if (!directives) return filter;
    std::string_view rest = *directives;
    while (!rest.empty()) {
        const auto comma = rest.find(',');
        // Without a comma, npos makes substr take all that remains.
        std::string_view item = trim_ascii(rest.substr(0, comma));
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
        if (item.empty()) continue;
        const auto equals = item.find('=');
        if (equals == std::string_view::npos) {
            // A later bare level replaces an earlier one, unlike a repeated target.
            if (auto level = parse_level(item)) filter.default_level = *level;
            continue;
        }
        const auto target = trim_ascii(item.substr(0, equals));
        // Only the first equals sign splits, so "a=b=info" looks up "b=info" as a level and is
        // skipped.
        const auto level = parse_level(trim_ascii(item.substr(equals + 1)));
        if (target.empty() || !level) continue;
        // The name is copied, so the filter does not depend on the directive text staying alive.
        filter.targets.emplace_back(std::string(target), *level);
    }
    return filter;
}

}  // namespace glimgate::logging
