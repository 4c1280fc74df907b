#pragma once
// A file descriptor with one owner, closed when the owner is dropped.

#include <unistd.h>

#include <utility>

namespace textutil {

class OwnedFd {
public:
    // Takes `fd`; a negative number owns nothing, so a failed open() can be passed straight in.
    explicit OwnedFd(int fd = -1) : fd_(fd) {}
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;
    OwnedFd(OwnedFd&& other) noexcept : fd_(other.release()) {}
    OwnedFd& operator=(OwnedFd&& other) noexcept {
        reset(other.release());
        return *this;
    }
    ~OwnedFd() { reset(); }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

    // Closes what it owned and takes `fd`.
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    // Hands the descriptor on; nothing is closed.
    int release() { return std::exchange(fd_, -1); }
    // Closes now, so that a late write error that close() reports is seen.
    int close() { return ::close(release()); }

private:
    int fd_;
};

}  // namespace textutil
