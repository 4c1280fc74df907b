#pragma once
// The one file holding the remembered choices, in a directory owned by the greeter's
// account. Read only when it is a regular file owned by this process's user and reached
// without a symbolic link; replaced whole (temporary file, fsync, rename), never edited.

#include "state/remembered.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <variant>

namespace glimgate::state {

inline constexpr const char* choices_file_name = "choices";
inline constexpr std::size_t max_choices_file_size = 64 * 1024;

struct StoreError {
    std::string text;  // for the log: "remembered choices in /var/cache/glimgate ignored: …"
};

// No file yet gives empty choices. Anything doubtful gives an error, and the caller goes
// on as if nothing was remembered.
std::variant<RememberedChoices, StoreError> load_choices(const std::filesystem::path& directory);

std::optional<StoreError> save_choices(const std::filesystem::path& directory, const RememberedChoices& choices);

}  // namespace glimgate::state
