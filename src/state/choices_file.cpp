/*
 * Reads and replaces the remembered choices in a given directory. Both directions open the
 * directory first and reach files relative to that descriptor, so one call stays in one directory
 * even if its path changes meanwhile. Loading checks the opened file, reads it within a size limit
 * and hands the text to parse_choices; saving writes the text of format_choices under a temporary
 * name and renames it into place. Failures come back as text for the log.
 */
#include "state/choices_file.hpp"

#include <textutil/os_error.hpp>
#include <textutil/owned_fd.hpp>

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <utility>

namespace glimgate::state {

using textutil::os_error_text;
using textutil::OwnedFd;

namespace {

StoreError load_error(const std::filesystem::path& directory, std::string_view why) {
    return {fmt::format("remembered choices in {} ignored: {}", directory.string(), why)};
}

StoreError save_error(const std::filesystem::path& directory, std::string_view why) {
    return {fmt::format("cannot remember choices in {}: {}", directory.string(), why)};
}

// On failure errno tells why, so it has to be read before another call can change it.
OwnedFd open_directory(const std::filesystem::path& directory) {
    return OwnedFd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// Gives a name such as .choices.0000beef, padded to eight hex digits. A clash with an existing
// file is unlikely, and save_choices then draws again.
std::string temporary_name() {
    std::random_device random;
    return fmt::format(".{}.{:08x}", choices_file_name, std::uniform_int_distribution<std::uint32_t>()(random));
}

// write may take only part of the text, so that part is cut off and the rest tried again. An
// interrupted write is repeated; one that takes 0 bytes counts as failure rather than looping for
// good.
bool write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        const auto written = ::write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

std::variant<RememberedChoices, StoreError> load_choices(const std::filesystem::path& directory) {
    const auto dir = open_directory(directory);
    if (!dir) return load_error(directory, fmt::format("the directory cannot be opened: {}", os_error_text(errno)));
    // O_NONBLOCK: a FIFO planted in place of the file must not stall the screen.
    const OwnedFd file(
        ::openat(dir.get(), choices_file_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file) {
        if (errno == ENOENT) return RememberedChoices{};
        if (errno == ELOOP) return load_error(directory, "the file is a symbolic link");
        return load_error(directory, os_error_text(errno));
    }
    struct stat info {};
    // Type, owner and size come from the open descriptor, not the path, so they describe the very
    // file that is read below.
    if (::fstat(file.get(), &info) != 0) return load_error(directory, os_error_text(errno));
    if (!S_ISREG(info.st_mode)) return load_error(directory, "not a regular file");
    if (info.st_uid != ::geteuid()) return load_error(directory, fmt::format("owned by uid {}", info.st_uid));
    if (info.st_size > static_cast<off_t>(max_choices_file_size)) return load_error(directory, "the file is too large");

    // One byte more than allowed: a file that grew after fstat can fill all 65537 bytes and is
    // refused below, while one of exactly 65536 still passes.
    std::string text(max_choices_file_size + 1, '\0');
    std::size_t used = 0;
    while (used < text.size()) {
        const auto got = ::read(file.get(), text.data() + used, text.size() - used);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return load_error(directory, os_error_text(errno));
        if (got == 0) break;
        used += static_cast<std::size_t>(got);
    }
    if (used > max_choices_file_size) return load_error(directory, "the file is too large");
    text.resize(used);
    auto choices = parse_choices(text);
    if (!choices) return load_error(directory, "the file is damaged");
    return std::move(*choices);
}

std::optional<StoreError> save_choices(const std::filesystem::path& directory, const RememberedChoices& choices) {
    const auto dir = open_directory(directory);
    if (!dir) return save_error(directory, fmt::format("the directory cannot be opened: {}", os_error_text(errno)));

    std::string temporary;
    OwnedFd file;
    for (int attempt = 0; attempt < 8 && !file; ++attempt) {
        temporary = temporary_name();
        file.reset(::openat(dir.get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        // Only a name already taken is worth another try; O_EXCL reports that as EEXIST instead of
        // opening the existing file.
        if (!file && errno != EEXIST) break;
    }
    if (!file) return save_error(directory, os_error_text(errno));

    // The error number is passed by value, so it is fixed before unlinkat can change errno.
    const auto fail = [&](int error_number) {
        ::unlinkat(dir.get(), temporary.c_str(), 0);
        return save_error(directory, os_error_text(error_number));
    };
    if (!write_all(file.get(), format_choices(choices))) return fail(errno ? errno : EIO);
    if (::fsync(file.get()) != 0) return fail(errno);
    if (file.close() != 0) return fail(errno);
    // Syncing before the rename keeps a crash from leaving the final name on half-written data.
    // Until this point the old file is untouched.
    if (::renameat(dir.get(), temporary.c_str(), dir.get(), choices_file_name) != 0) return fail(errno);
    // The rename itself reaches the disk with the directory.
    ::fsync(dir.get());
    return std::nullopt;
}

}  // namespace glimgate::state
