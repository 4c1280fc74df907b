#pragma once
// Texts for failures reported by the I/O runtime.

#include <asio/error_code.hpp>

#include <string>

namespace glimgate::greetd {

// textutil::os_error_text for system errors; the runtime's own message for anything else.
std::string io_error_text(const asio::error_code& error);

}  // namespace glimgate::greetd
