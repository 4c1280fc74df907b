/*
 * Checks descriptor ownership with real pipe ends, asking the kernel whether a number is still
 * open after a move, reset, release or close.
 */
#include "textutil/owned_fd.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <utility>

using textutil::OwnedFd;

namespace {

// F_GETFD changes nothing and fails on a closed number; the answer means something only until that
// number is reused.
bool is_open(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

// Two fresh descriptors; the test owns what no OwnedFd takes.
std::array<int, 2> two_descriptors() {
    std::array<int, 2> fds{-1, -1};
    EXPECT_EQ(::pipe(fds.data()), 0);
    return fds;
}

}  // namespace

TEST(OwnedFd, ClosesExactlyWhatItOwnsOnce) {
    const auto [first, second] = two_descriptors();
    {
        OwnedFd owner(first);
        OwnedFd moved(std::move(owner));
        EXPECT_FALSE(owner);
        EXPECT_EQ(moved.get(), first);
        // The old descriptor is closed here, while the new one stays open until the scope ends.
        moved.reset(second);
        EXPECT_FALSE(is_open(first));
        EXPECT_TRUE(is_open(second));
    }
    EXPECT_FALSE(is_open(second));
}

TEST(OwnedFd, ReleaseHandsOnWithoutClosing) {
    const auto [first, second] = two_descriptors();
    int kept = -1;
    {
        OwnedFd owner(first);
        kept = owner.release();
        EXPECT_FALSE(owner);
    }
    EXPECT_EQ(kept, first);
    EXPECT_TRUE(is_open(first));
    OwnedFd closing(second);
    EXPECT_EQ(closing.close(), 0);
    EXPECT_FALSE(closing);
    EXPECT_FALSE(is_open(second));
    ::close(kept);
}
