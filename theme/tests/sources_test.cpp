/*
 * Checks where palette and theme files are looked for, which shared directory is accepted, and
 * which palette wins when files are missing or unusable. The tests steer the code through
 * XDG_CACHE_HOME, XDG_RUNTIME_DIR and HOME, with real files in temporary directories where
 * contents matter. Since the environment belongs to the whole process, fixtures hold a
 * ScopedEnvironment that puts it back after each test.
 */
#include "scoped_environment.hpp"
#include "theme/output.hpp"
#include "theme/palette.hpp"
#include "theme/paths.hpp"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using theme_test::write_file;

class Directories : public testing::Test {
protected:
    theme_test::ScopedEnvironment env;
};

TEST_F(Directories, CacheDirPrefersAbsoluteXdgCacheHome) {
    env.set("HOME", "/home/ana");
    env.set("XDG_CACHE_HOME", "/var/cache/ana");
    EXPECT_EQ(theme::cache_dir(), std::filesystem::path("/var/cache/ana"));
    env.set("XDG_CACHE_HOME", "relative/cache");
    EXPECT_EQ(theme::cache_dir(), std::filesystem::path("/home/ana/.cache"));
    env.set("XDG_CACHE_HOME", "");
    EXPECT_EQ(theme::cache_dir(), std::filesystem::path("/home/ana/.cache"));
    env.unset("XDG_CACHE_HOME");
    EXPECT_EQ(theme::cache_dir(), std::filesystem::path("/home/ana/.cache"));
}

TEST_F(Directories, CacheDirFallsBackToPasswordDatabaseHome) {
    const passwd* entry = getpwuid(getuid());
    ASSERT_NE(entry, nullptr);
    env.unset("XDG_CACHE_HOME");
    // The null pointer stands for an unset HOME; it must lead to the same fallback as an empty
    // one.
    for (const char* home : {"", static_cast<const char*>(nullptr)}) {
        if (home) {
            env.set("HOME", home);
        } else {
            env.unset("HOME");
        }
        // An account without a home directory leaves nothing to build on, and nullopt is then
        // expected instead of a relative .cache.
        if (entry->pw_dir[0] == '\0') {
            EXPECT_EQ(theme::cache_dir(), std::nullopt);
        } else {
            EXPECT_EQ(theme::cache_dir(), std::filesystem::path(entry->pw_dir) / ".cache");
        }
    }
}

// XDG_RUNTIME_DIR comes first, and the cache directory serves when it is empty, unset or not valid
// UTF-8, as with the byte FF. Changing the variables between calls shows that no earlier answer is
// kept.
TEST_F(Directories, ThemeDirFollowsTheEnvironmentAtEachCall) {
    env.set("HOME", "/home/ana");
    env.unset("XDG_CACHE_HOME");
    env.set("XDG_RUNTIME_DIR", "/run/user/1000");
    EXPECT_EQ(theme::theme_dir(), std::filesystem::path("/run/user/1000/lumo"));
    env.set("XDG_RUNTIME_DIR", "");
    EXPECT_EQ(theme::theme_dir(), std::filesystem::path("/home/ana/.cache/lumo"));
    env.set("XDG_RUNTIME_DIR", "/run/\xFF");
    EXPECT_EQ(theme::theme_dir(), std::filesystem::path("/home/ana/.cache/lumo"));
    env.unset("XDG_RUNTIME_DIR");
    env.set("XDG_CACHE_HOME", "/c");
    EXPECT_EQ(theme::theme_dir(), std::filesystem::path("/c/lumo"));
}

TEST_F(Directories, FilesInsideTheDirectories) {
    env.set("XDG_CACHE_HOME", "/c");
    env.set("XDG_RUNTIME_DIR", "/r");
    EXPECT_EQ(theme::wal_palette_file(), std::filesystem::path("/c/wal/colors.json"));
    EXPECT_EQ(theme::cache_dir().has_value(), theme::wal_palette_file().has_value()) << "never a relative path";
    EXPECT_EQ(theme::output_palette_file("eDP 1"), std::filesystem::path("/r/lumo/palettes/eDP_1.json"));
    // The slashes become underscores, so a name with parent steps still ends up as one file inside
    // palettes.
    EXPECT_EQ(theme::output_palette_file("../../etc/x"), std::filesystem::path("/r/lumo/palettes/.._.._etc_x.json"));
    EXPECT_EQ(theme::theme_file(), std::filesystem::path("/r/lumo/theme.css"));
    EXPECT_EQ(theme::output_themes_dir(), std::filesystem::path("/r/lumo/themes"));
}

TEST(SharedFallbackDirectory, CreatedPrivateWhenAbsent) {
    theme_test::TempDir base;
    const auto directory = base.path() / "lumo";
    EXPECT_EQ(theme::detail::owned_private_directory(directory), directory);
    struct stat info {};
    ASSERT_EQ(::lstat(directory.c_str(), &info), 0);
    // The mask 07777 drops the file type bits from st_mode and leaves the permission bits to
    // compare.
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    EXPECT_EQ(theme::detail::owned_private_directory(directory), directory) << "kept once it exists";
}

// What decides is write permission for group or others, the bits 022. Mode 0755 leaves none of
// them and passes, 0770 leaves 020 and 0702 leaves 002, so both fail; the sticky bit in 01777 does
// not make up for it.
TEST(SharedFallbackDirectory, TrustedOnlyWhenOwnedAndClosedToOthers) {
    theme_test::TempDir base;
    const auto directory = base.path() / "lumo";
    std::filesystem::create_directory(directory);
    struct Case {
        mode_t mode;
        bool trusted;
    };
    for (const auto& [mode, trusted] : {Case{0700, true}, Case{0755, true}, Case{0770, false}, Case{0777, false},
                                        Case{0702, false}, Case{01777, false}}) {
        ASSERT_EQ(::chmod(directory.c_str(), mode), 0);
        EXPECT_EQ(theme::detail::owned_private_directory(directory).has_value(), trusted) << std::oct << mode;
    }
    // Restores an accepted mode, so that the link below is refused for being a link and not for
    // its target's permissions.
    ASSERT_EQ(::chmod(directory.c_str(), 0700), 0);

    const auto link = base.path() / "link";
    std::filesystem::create_directory_symlink(directory, link);
    EXPECT_EQ(theme::detail::owned_private_directory(link), std::nullopt) << "a link to a trusted directory";
    const auto file = base.path() / "file";
    write_file(file, "");
    EXPECT_EQ(theme::detail::owned_private_directory(file), std::nullopt);
    // Only the last component may be created; a missing parent gives nullopt.
    EXPECT_EQ(theme::detail::owned_private_directory(base.path() / "missing/lumo"), std::nullopt);
}

TEST(SharedFallbackDirectory, SomeoneElsesDirectoryIsNotTrusted) {
    theme_test::TempDir base;
    const auto directory = base.path() / "lumo";
    std::filesystem::create_directory(directory);
    ::chmod(directory.c_str(), 0700);
    // Giving a directory to another user needs root. Other users test the root directory instead,
    // which they normally do not own.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(directory.c_str(), 65534, 65534), 0);
        EXPECT_EQ(theme::detail::owned_private_directory(directory), std::nullopt);
    }
    if (::geteuid() != 0) {
        EXPECT_EQ(theme::detail::owned_private_directory("/"), std::nullopt);
    }
}

class PaletteFiles : public testing::Test {
protected:
    theme_test::ScopedEnvironment env;
    theme_test::TempDir cache;
    theme_test::TempDir runtime;

    // Both variables point into fresh directories, so palettes of the user running the tests
    // cannot leak into the results.
    void SetUp() override {
        env.set("XDG_CACHE_HOME", cache.path().string());
        env.set("XDG_RUNTIME_DIR", runtime.path().string());
    }
    std::filesystem::path wal_file() const { return cache.path() / "wal/colors.json"; }
    // Expects a name that is already sanitized and spells the path out, so a change of layout in
    // the code under test makes these tests fail.
    std::filesystem::path output_file(const std::string& sanitized) const {
        return runtime.path() / "lumo/palettes" / (sanitized + ".json");
    }
};

theme::Palette with_red(std::string red) {
    theme::Palette palette = theme::builtin_palette();
    palette.red = std::move(red);
    return palette;
}

TEST_F(PaletteFiles, NoFilesGiveTheBuiltinPalette) {
    EXPECT_EQ(theme::wal_palette(), theme::builtin_palette());
    EXPECT_EQ(theme::output_palette("DP-1"), theme::builtin_palette());
}

TEST_F(PaletteFiles, UnusableWallpaperFilesGiveTheBuiltinPalette) {
    // The last text is valid JSON in the flat form, which the wallpaper reader does not use, so it
    // too ends at the builtin palette.
    for (const std::string& text :
         {std::string("{\"colors\": {\"color1\": 1}}"), std::string("not json"),
          std::string("{\"colors\": {\"color1\": \"\xFF\"}}"), std::string("{\"color1\": \"#f00\"}")}) {
        write_file(wal_file(), text);
        EXPECT_EQ(theme::wal_palette(), theme::builtin_palette()) << text;
    }
    // A directory in place of the file exists but cannot be read as one; the file has to go first
    // to free the path.
    std::filesystem::remove(wal_file());
    std::filesystem::create_directories(wal_file());
    EXPECT_EQ(theme::wal_palette(), theme::builtin_palette());
}

TEST_F(PaletteFiles, FilesAreReadAgainAtEachCall) {
    write_file(wal_file(), R"({"colors": {"color1": "#010101"}})");
    EXPECT_EQ(theme::wal_palette(), with_red("#010101"));
    write_file(wal_file(), R"({"colors": {"color1": "#020202"}})");
    EXPECT_EQ(theme::wal_palette(), with_red("#020202"));
}

// DP-2 has no file of its own and therefore gets the wallpaper's red, while DP-1 does not.
TEST_F(PaletteFiles, OutputFileComesBeforeTheWallpaperFile) {
    write_file(wal_file(), R"({"colors": {"color1": "#0a0a0a"}})");
    write_file(output_file("DP-1"), R"({"color1": "#ff0000"})");
    EXPECT_EQ(theme::output_palette("DP-1"), with_red("#ff0000"));
    EXPECT_EQ(theme::output_palette("DP-2"), with_red("#0a0a0a"));
}

// Broken JSON, a number as colour and invalid UTF-8 count as if the file were absent, so the
// wallpaper palette is used and not the builtin one.
TEST_F(PaletteFiles, UnusableOutputFileFallsBackToTheWallpaperPalette) {
    write_file(wal_file(), R"({"colors": {"color1": "#0a0a0a"}})");
    for (const std::string& text : {std::string("{"), std::string("{\"color1\": 5}"), std::string("\xFE{}")}) {
        write_file(output_file("DP-1"), text);
        EXPECT_EQ(theme::output_palette("DP-1"), with_red("#0a0a0a")) << text;
    }
    std::filesystem::remove(output_file("DP-1"));
    std::filesystem::create_directories(output_file("DP-1"));
    EXPECT_EQ(theme::output_palette("DP-1"), with_red("#0a0a0a"));
}

// An empty object parses, so the search ends there: red is the builtin value and not the
// wallpaper's #0a0a0a. Fields are not merged across files.
TEST_F(PaletteFiles, OutputFileWithoutColoursIsStillASuccessfulRead) {
    write_file(wal_file(), R"({"colors": {"color1": "#0a0a0a"}})");
    write_file(output_file("DP-1"), "{}");
    EXPECT_EQ(theme::output_palette("DP-1"), theme::builtin_palette());
}

// The lookup applies the same cleaning as the file name, so "eDP 1" finds eDP_1.json and an empty
// name finds _.json.
TEST_F(PaletteFiles, OutputNamesAreSanitizedIntoFileNames) {
    write_file(output_file("eDP_1"), R"({"color1": "#00ff00"})");
    EXPECT_EQ(theme::output_palette("eDP 1"), with_red("#00ff00"));
    write_file(output_file("_"), R"({"color1": "#0000ff"})");
    EXPECT_EQ(theme::output_palette(""), with_red("#0000ff"));
}

}  // namespace
