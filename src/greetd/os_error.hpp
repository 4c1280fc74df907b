#pragma once
// Texts for failures reported by the operating system or the I/O runtime.

#include <asio/error_code.hpp>

#include <string>

namespace glimgate::greetd {

// The system's description of the error number, then " (os error N)".
std::string os_error_text(int error_number);

// os_error_text for system errors; the runtime's own message for anything else.
std::string io_error_text(const asio::error_code& error);

}  // namespace glimgate::greetd
