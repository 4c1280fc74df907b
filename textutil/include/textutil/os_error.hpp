#pragma once
// The one text for a failure the operating system reports by an error number.

#include <string>

namespace textutil {

// The system's description of the error number, then " (os error N)".
std::string os_error_text(int error_number);

}  // namespace textutil
