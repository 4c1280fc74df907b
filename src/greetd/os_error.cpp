#include "greetd/os_error.hpp"

#include <fmt/format.h>

#include <system_error>

namespace glimgate::greetd {

std::string os_error_text(int error_number) {
    // The generic category's message is strerror's text, obtained thread-safely.
    return fmt::format("{} (os error {})", std::generic_category().message(error_number), error_number);
}

std::string io_error_text(const asio::error_code& error) {
    if (error.category() == asio::system_category()) return os_error_text(error.value());
    return error.message();
}

}  // namespace glimgate::greetd
