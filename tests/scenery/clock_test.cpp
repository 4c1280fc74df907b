/*
 * Checks the text format_local_time makes from a strftime-style pattern and a fixed instant:
 * ordinary patterns, literals, embedded NUL bytes, oversized output and a foreign locale. The
 * fixture pins the zone to UTC before each test, so the expected hours can be written out. The
 * last test also switches the process-wide locale and sets it back to "C" at its end, because
 * other tests share the process.
 */
#include "scenery/clock.hpp"

#include <textutil/text.hpp>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>

using glimgate::format_local_time;

namespace {

// Monday 14 December 2026, 09:05:07 UTC.
constexpr std::time_t monday_morning = 1797239107;

class Clock : public ::testing::Test {
protected:
    // tzset makes the C library reread TZ; without it a zone read earlier could stay in force and
    // shift the expected 09:05.
    void SetUp() override {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
};

}  // namespace

TEST_F(Clock, DefaultPatternsAtAFixedTime) {
    EXPECT_EQ(format_local_time("%H:%M", monday_morning), "09:05");
    EXPECT_EQ(format_local_time("%A \u00B7 %b %d", monday_morning), "Monday \u00B7 Dec 14");
    EXPECT_EQ(format_local_time("%H:%M:%S", monday_morning), "09:05:07");
}

TEST_F(Clock, LiteralsEmptyAndUnknownPatterns) {
    EXPECT_EQ(format_local_time("100%%", monday_morning), "100%");
    EXPECT_EQ(format_local_time("", monday_morning), "");
    EXPECT_EQ(format_local_time("%Q at %H", monday_morning), "%Q at 09");  // shown as written, never fatal
    EXPECT_EQ(format_local_time("%", monday_morning), "%");
}

TEST_F(Clock, NulShowsAsNothingAndKeepsWhatFollows) {
    using namespace std::string_view_literals;
    // The sv suffix keeps the bytes after the NUL in the view; a plain literal would be measured
    // up to the NUL and pass just "%H".
    EXPECT_EQ(format_local_time("%H\0:%M"sv, monday_morning), "09:05");
    EXPECT_EQ(format_local_time("at \0\0%H"sv, monday_morning), "at 09");
    EXPECT_EQ(format_local_time("%H:%M\0"sv, monday_morning), "09:05");
    EXPECT_EQ(format_local_time("\0"sv, monday_morning), "");
}

TEST_F(Clock, TextStaysWithinItsBoundWhateverThePatternHolds) {
    // glibc reads 20000 as a field width, so each piece pads the hour to 20000 characters and the
    // five together ask for 100000.
    std::string wide_pieces = "%20000H";
    for (int piece = 1; piece < 5; ++piece) wide_pieces += std::string(1, '\0') + "%20000H";
    const std::string long_literal(glimgate::max_clock_text_bytes, 'x');
    // U+00E9 takes two bytes, so a cut by byte count alone could leave half a character, which the
    // UTF-8 check below would catch.
    std::string accents;
    while (accents.size() <= glimgate::max_clock_text_bytes) accents += "\u00E9";
    for (const std::string& pattern : {wide_pieces, long_literal + "%H", accents}) {
        const std::string shown = format_local_time(pattern, monday_morning);
        EXPECT_LE(shown.size(), glimgate::max_clock_text_bytes);
        EXPECT_GT(shown.size(), glimgate::max_clock_text_bytes / 2);  // cut, not thrown away
        EXPECT_TRUE(textutil::is_valid_utf8(shown));
    }
}

TEST_F(Clock, NamesStayEnglishInAnotherLocale) {
    // Builds a German locale for this process only, so the machine needs no generated locales.
    const auto dir = std::filesystem::path(::testing::TempDir()) / "clock-locales";
    std::filesystem::create_directories(dir);
    const std::string build = "localedef -i de_DE -f UTF-8 '" + (dir / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
    if (std::system(build.c_str()) != 0) GTEST_SKIP() << "localedef or the de_DE source is not available";
    ::setenv("LOCPATH", dir.c_str(), 1);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    char german[64];
    std::tm tm{};
    gmtime_r(&monday_morning, &tm);
    std::strftime(german, sizeof german, "%A", &tm);
    EXPECT_STREQ(german, "Montag");  // the locale really is active
    EXPECT_EQ(format_local_time("%A \u00B7 %b %d", monday_morning), "Monday \u00B7 Dec 14");
    std::setlocale(LC_ALL, "C");
    ::unsetenv("LOCPATH");
}
