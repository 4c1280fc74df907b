#include "textutil/os_error.hpp"

#include <system_error>

namespace textutil {

std::string os_error_text(int error_number) {
    // The generic category's message is strerror's text, obtained thread-safely.
    return std::generic_category().message(error_number) + " (os error " + std::to_string(error_number) + ")";
}

}  // namespace textutil
