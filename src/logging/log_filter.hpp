#pragma once
// The log filter directive syntax: comma-separated "level" or "target=level" items.
// Invalid items are skipped; with no usable item only errors pass.

#include <spdlog/common.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace glimgate::logging {

struct LogFilter {
    spdlog::level::level_enum default_level = spdlog::level::err;
    std::vector<std::pair<std::string, spdlog::level::level_enum>> targets;

    spdlog::level::level_enum level_for(std::string_view target) const;
};

LogFilter parse_log_filter(std::optional<std::string_view> directives);

}  // namespace glimgate::logging
