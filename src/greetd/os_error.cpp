/*
 * Chooses the wording of an I/O failure by its category, since only system codes are errno values.
 */
#include "greetd/os_error.hpp"

#include <textutil/os_error.hpp>

namespace glimgate::greetd {

std::string io_error_text(const asio::error_code& error) {
    if (error.category() == asio::system_category()) return textutil::os_error_text(error.value());
    return error.message();
}

}  // namespace glimgate::greetd
