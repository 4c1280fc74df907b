/*
 * Pins the exact text built for four errno values; the expected numbers are Linux's and the
 * descriptions are the C library's English ones, so both matter.
 */
#include <textutil/os_error.hpp>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

TEST(OsError, SystemDescriptionThenTheNumber) {
    struct Case {
        int error_number;
        std::string text;
    } cases[] = {
        {ENOENT, "No such file or directory (os error 2)"},
        {EPIPE, "Broken pipe (os error 32)"},
        {ECONNREFUSED, "Connection refused (os error 111)"},
        {EACCES, "Permission denied (os error 13)"},
    };
    for (const auto& c : cases) EXPECT_EQ(textutil::os_error_text(c.error_number), c.text);
}
