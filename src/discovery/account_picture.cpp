/*
 * Reads one file out of a folder as raw bytes, giving either the bytes or the reason for refusing
 * them. The name is checked before the disk is touched, then the folder is opened and the file is
 * opened relative to it. Type, owner and size are taken from the open descriptor, so the checks
 * and the read concern the same file even if the name is replaced meanwhile.
 */
#include "discovery/account_picture.hpp"

#include <textutil/owned_fd.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace glimgate::discovery {

std::string_view display(PictureError error) {
    switch (error) {
        case PictureError::Missing: return "no picture";
        case PictureError::BadName: return "not a plain account name";
        case PictureError::NotAFile: return "not a regular file";
        case PictureError::NotRoots: return "not owned by root";
        case PictureError::TooLarge: return "too large";
        case PictureError::Unreadable: return "unreadable";
    }
    return "unreadable";
}

std::variant<std::vector<std::uint8_t>, PictureError> read_account_picture(const std::filesystem::path& directory,
                                                                           std::string_view account,
                                                                           const PictureLimits& limits) {
    // A slash would let the name reach other folders, and c_str() below would end at an embedded
    // NUL and open a different, shorter name.
    if (account.empty() || account == "." || account == ".." || account.find('/') != std::string_view::npos
        || account.find('\0') != std::string_view::npos)
        return PictureError::BadName;
    const textutil::OwnedFd folder(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) return errno == ENOENT ? PictureError::Missing : PictureError::Unreadable;
    // No link is followed and opening a pipe does not wait for a writer.
    const std::string name(account);
    textutil::OwnedFd file(
        ::openat(folder.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file) {
        if (errno == ENOENT) return PictureError::Missing;
        // With O_NOFOLLOW, openat fails with ELOOP when the name itself is a symbolic link.
        return errno == ELOOP ? PictureError::NotAFile : PictureError::Unreadable;
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) return PictureError::Unreadable;
    if (!S_ISREG(status.st_mode)) return PictureError::NotAFile;
    if (status.st_uid != limits.owner) return PictureError::NotRoots;
    if (status.st_size < 0 || static_cast<std::size_t>(status.st_size) > limits.largest_bytes)
        return PictureError::TooLarge;

    // One byte more than stated tells a file that grows while it is read.
    const auto stated = static_cast<std::size_t>(status.st_size);
    std::vector<std::uint8_t> bytes(stated + 1);
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = ::read(file.get(), bytes.data() + filled, bytes.size() - filled);
        // A signal that arrives before any byte was read is no failure, so the read is tried
        // again.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return PictureError::Unreadable;
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    // With 10 bytes stated the buffer holds 11, so an eleventh byte means growth and is refused; a
    // file that shrank passes with the bytes it still had.
    if (filled > stated) return PictureError::Unreadable;
    if (filled == 0) return PictureError::Missing;
    bytes.resize(filled);
    return bytes;
}

}  // namespace glimgate::discovery
