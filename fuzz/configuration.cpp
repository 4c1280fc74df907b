/*
 * Parses arbitrary bytes as configuration text and requires a description with each refusal; an
 * accepted configuration is not examined further.
 */
#include "config/load.hpp"
#include "property.hpp"
#include <textutil/text.hpp>

using namespace glimgate::config;
using glimgate_fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parsed = parse_config(glimgate_fuzz::as_text(data, size));
    if (const auto* error = std::get_if<ConfigError>(&parsed)) {
        require(!error->description.empty(), "a refusal says why");
    }
    return 0;
}
