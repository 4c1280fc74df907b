#pragma once
// Readable texts for nlohmann::json failures, without the library's "[json.exception...]" tag.

#include <nlohmann/json.hpp>

#include <string>

namespace glimgate::greetd {

std::string json_error_text(const nlohmann::json::exception& error);

}  // namespace glimgate::greetd
