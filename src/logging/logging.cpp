/*
 * Sets up the process logger and sends GLib's log records to the same sink. install_logging reads
 * the environment, fills the shared filter and logger, and only then registers
 * forward_glib_record, which reads both. GLib accepts a writer function only once per process, so
 * install_logging must not run twice.
 */
#include "logging/logging.hpp"

#include "logging/log_filter.hpp"

#include <glib.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

namespace glimgate::logging {

namespace {

LogFilter g_filter;  // written once before GLib can log
std::shared_ptr<spdlog::logger> g_logger;

// Tests run from most to least severe, so a record with several level bits gets the gravest.
// GLib's error level is fatal and ranks above its critical, hence error becomes critical and
// critical becomes err.
spdlog::level::level_enum level_from_glib(GLogLevelFlags flags) {
    if (flags & G_LOG_LEVEL_ERROR) return spdlog::level::critical;
    if (flags & G_LOG_LEVEL_CRITICAL) return spdlog::level::err;
    if (flags & G_LOG_LEVEL_WARNING) return spdlog::level::warn;
    if (flags & (G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO)) return spdlog::level::info;
    return spdlog::level::debug;
}

GLogWriterOutput forward_glib_record(GLogLevelFlags flags, const GLogField* fields, gsize count, gpointer) {
    std::string_view domain = "glib";
    std::string_view message;
    for (gsize i = 0; i < count; ++i) {
        const auto value = [&] {
            const auto* text = static_cast<const char*>(fields[i].value);
            // A negative length marks a null-terminated string; otherwise the length is the bound
            // and no terminator can be assumed.
            return fields[i].length < 0 ? std::string_view(text)
                                        : std::string_view(text, static_cast<std::size_t>(fields[i].length));
        };
        if (std::strcmp(fields[i].key, "GLIB_DOMAIN") == 0 && fields[i].value) domain = value();
        else if (std::strcmp(fields[i].key, "MESSAGE") == 0 && fields[i].value) message = value();
    }
    const auto level = level_from_glib(flags);
    // The record's own domain picks the threshold: with "Gtk=warn", a Gtk message maps to info and
    // is dropped, yet still counts as handled.
    if (!g_logger || level < g_filter.level_for(domain)) return G_LOG_WRITER_HANDLED;
    // The record keeps its own domain as the target name in the line.
    spdlog::details::log_msg record(spdlog::source_loc{}, domain, level, message);
    // Going to the sinks directly skips the logger's own level, which is the one for "glimgate"
    // and not for this domain.
    for (const auto& sink : g_logger->sinks()) {
        if (sink->should_log(level)) sink->log(record);
    }
    return G_LOG_WRITER_HANDLED;
}

}  // namespace

void install_logging() {
    try {
        const char* directives = std::getenv("GLIMGATE_LOG");
        g_filter = parse_log_filter(directives ? std::optional<std::string_view>(directives) : std::nullopt);
        const char* no_color = std::getenv("NO_COLOR");
        const auto mode = (no_color && *no_color) ? spdlog::color_mode::never : spdlog::color_mode::always;
        auto sink = std::make_shared<spdlog::sinks::stdout_color_sink_mt>(mode);
        // The sink lets every level through, leaving the filtering to the logger and to
        // forward_glib_record.
        sink->set_level(spdlog::level::trace);
        g_logger = std::make_shared<spdlog::logger>("glimgate", sink);
        g_logger->set_level(g_filter.level_for("glimgate"));
        // With the lowest level as the threshold, each line the logger writes is flushed at once.
        g_logger->flush_on(spdlog::level::trace);
        spdlog::set_default_logger(g_logger);
    } catch (...) {
        std::fputs("Unable to install global subscriber\n", stderr);
        std::abort();
    }
    g_log_set_writer_func(&forward_glib_record, nullptr, nullptr);
}

}  // namespace glimgate::logging
