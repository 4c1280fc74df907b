/*
 * Gathers what can be said about a configuration file without stopping at the first trouble. The
 * file is first judged as text, then parsed once as a bare table to find ignored entries and once
 * through parse_config for the record itself. Whichever step fails, the config field keeps its
 * defaults, which is also what load_config falls back to.
 */
#include "config/inspect.hpp"

#include "config/mapping.hpp"
#include <textutil/text.hpp>

#include <fmt/format.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace glimgate::config {

std::optional<std::string> text_file_problem(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) return "does not exist";
        return std::string(std::strerror(errno));
    }
    if (S_ISDIR(info.st_mode)) return "is a directory";
    // Tested before opening, because opening a FIFO for reading would block until a writer
    // appears.
    if (!S_ISREG(info.st_mode)) return "is not a regular file";
    if (static_cast<std::size_t>(info.st_size) > textutil::max_file_size) return "is too large";
    std::ifstream in(path, std::ios::binary);
    if (!in) return fmt::format("cannot be read ({})", std::strerror(errno));
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!textutil::is_valid_utf8(bytes)) return "is not valid UTF-8";
    return std::nullopt;
}

ConfigInspection inspect_config(ConfigSource source) {
    ConfigInspection inspection;
    inspection.source = std::move(source);
    const auto& path = inspection.source.path;
    inspection.read_problem = text_file_problem(path);
    // An empty optional also differs from the text, so a readable file counts as present, and so
    // does one that fails with another error. The wording must match text_file_problem.
    inspection.present = inspection.read_problem != "does not exist";
    // The record comes from the parser the greeter uses, so the check cannot disagree with it.
    const auto text = textutil::read_utf8_file(path);
    if (!text) return inspection;
    try {
        const toml::table document = toml::parse(*text);
        inspection.unknown = unknown_entries(document);
        inspection.sets_default_session = document["sessions"]["default"].is_string();
    } catch (const std::exception&) {
        // parse_config below reports the same fault with its position.
    }
    auto parsed = parse_config(*text);
    if (auto* error = std::get_if<ConfigError>(&parsed)) {
        inspection.parse_error = error->description;
        // Mapping can fail after the syntax passed, for example on a wrong type in another
        // section. The defaults then apply, so the file's session choice has no effect.
        inspection.sets_default_session = false;
    } else {
        inspection.config = std::get<Config>(std::move(parsed));
    }
    return inspection;
}

}  // namespace glimgate::config
