/*
 * Saves and loads the remembered login choices in a temporary directory and checks what happens to
 * the file on disk. Loading yields either the choices or an error with a text, and saving yields
 * an error or nothing. Besides the plain round trip, the tests put damaged, oversized, linked,
 * foreign-owned and non-regular files in the way, and check that a failed save leaves the earlier
 * file as it was. Some paths depend on whether the tests run as root.
 */
#include "state/choices_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

using namespace glimgate::state;
namespace fs = std::filesystem;

namespace {

constexpr uid_t nobody = 65534;

class ChoicesFile : public ::testing::Test {
protected:
    // mkdtemp replaces the X characters in place, so the string must be writable, and it then
    // holds the real path. The new root is open to its owner alone, which matters when another
    // user has to reach dir_.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "glimgate-choices-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        dir_ = root_ / "state";
        fs::create_directory(dir_);
        fs::permissions(dir_, fs::perms::owner_all);
    }
    // A test may have taken away write permission on dir_; without it back, an ordinary user could
    // not remove the files inside.
    void TearDown() override {
        fs::permissions(dir_, fs::perms::owner_all);
        fs::remove_all(root_);
    }

    fs::path file() const { return dir_ / choices_file_name; }

    static RememberedChoices sample() {
        RememberedChoices choices;
        remember_login(choices, "bob", "gnome");
        remember_login(choices, "alice", "sway");
        return choices;
    }

    static void write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

    // A file that cannot be opened reads as an empty string, with no error.
    static std::string read(const fs::path& path) {
        std::ostringstream text;
        text << std::ifstream(path, std::ios::binary).rdbuf();
        return text.str();
    }

    // The iterator's order is unspecified, so the result suits comparison with a single expected
    // name, which also exposes temporary files left behind.
    std::vector<std::string> names_in_dir() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
        return names;
    }

    // If loading succeeded, the failure is recorded and the empty text makes the caller's search
    // for a phrase fail too.
    static std::string error_of(const std::variant<RememberedChoices, StoreError>& loaded) {
        if (const auto* error = std::get_if<StoreError>(&loaded)) return error->text;
        ADD_FAILURE() << "loaded without complaint";
        return {};
    }

    fs::path root_;
    fs::path dir_;
};

}  // namespace

TEST_F(ChoicesFile, RoundTripsThroughOnePrivateFile) {
    // A missing file in an existing directory counts as no choices, whereas a missing directory is
    // an error, as DoubtfulFilesAreIgnored checks.
    EXPECT_EQ(std::get<RememberedChoices>(load_choices(dir_)), RememberedChoices{});  // first run: nothing yet

    ASSERT_EQ(save_choices(dir_, sample()), std::nullopt);
    EXPECT_EQ(std::get<RememberedChoices>(load_choices(dir_)), sample());
    auto next = sample();
    remember_login(next, "bob", "orv");
    ASSERT_EQ(save_choices(dir_, next), std::nullopt);
    EXPECT_EQ(std::get<RememberedChoices>(load_choices(dir_)), next);

    EXPECT_EQ(names_in_dir(), std::vector<std::string>{choices_file_name});  // no temporary left over
    struct stat info {};
    ASSERT_EQ(::stat(file().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_uid, ::geteuid());
}

TEST_F(ChoicesFile, DoubtfulFilesAreIgnored) {
    // The heading and the user line come first, so the error has to come from reading on through
    // the whole file.
    write(file(), "glimgate remembered choices 1\nuser\talice\ngarbage\n");
    EXPECT_NE(error_of(load_choices(dir_)).find("damaged"), std::string::npos);

    // One byte over the limit is enough to be refused.
    write(file(), std::string(max_choices_file_size + 1, 'x'));
    EXPECT_NE(error_of(load_choices(dir_)).find("too large"), std::string::npos);

    fs::remove(file());
    // Opening a FIFO for reading normally waits for a writer, and there is none, so a plain open
    // would hang the test here.
    ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);  // must neither block nor be read
    EXPECT_NE(error_of(load_choices(dir_)).find("not a regular file"), std::string::npos);

    fs::remove(file());
    EXPECT_NE(error_of(load_choices(root_ / "missing")).find("cannot be opened"), std::string::npos);
}

TEST_F(ChoicesFile, SymbolicLinksAreNeverFollowed) {
    const auto elsewhere = root_ / "elsewhere";
    // The link's target is made by a real save, so a refusal must be due to the link and not to
    // the contents, owner or mode.
    ASSERT_EQ(save_choices(root_, sample()), std::nullopt);  // a valid file, ours
    fs::rename(root_ / choices_file_name, elsewhere);
    const auto elsewhere_text = read(elsewhere);

    fs::create_symlink(elsewhere, file());
    EXPECT_NE(error_of(load_choices(dir_)).find("symbolic link"), std::string::npos);

    // Saving replaces the link itself; what it pointed at stays as it was.
    RememberedChoices other;
    remember_login(other, "carol", "sway");
    ASSERT_EQ(save_choices(dir_, other), std::nullopt);
    EXPECT_FALSE(fs::is_symlink(file()));
    EXPECT_EQ(read(elsewhere), elsewhere_text);
    EXPECT_EQ(std::get<RememberedChoices>(load_choices(dir_)), other);

    // The directory itself may not be a link either, for loading or for saving, even though this
    // one leads to a usable directory.
    const auto linked_dir = root_ / "linked";
    fs::create_directory_symlink(dir_, linked_dir);
    EXPECT_NE(error_of(load_choices(linked_dir)).find("cannot be opened"), std::string::npos);
    EXPECT_NE(save_choices(linked_dir, sample()), std::nullopt);
}

TEST_F(ChoicesFile, AFileOwnedBySomeoneElseIsIgnored) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the file away";
    ASSERT_EQ(save_choices(dir_, sample()), std::nullopt);
    // Only the owner changes; contents and mode remain those of a good save, so ownership alone
    // must cause the refusal.
    ASSERT_EQ(::chown(file().c_str(), nobody, nobody), 0);
    EXPECT_NE(error_of(load_choices(dir_)).find("owned by uid 65534"), std::string::npos);
}

// Root may write anywhere, so as root the save runs in a child that has become nobody.
TEST_F(ChoicesFile, AnUnwritableDirectoryKeepsTheOldFile) {
    ASSERT_EQ(save_choices(dir_, sample()), std::nullopt);
    const auto before = read(file());
    RememberedChoices other;
    remember_login(other, "carol", "sway");

    if (::geteuid() != 0) {
        // Read and search permission remain, so the directory can still be opened and the failure
        // comes from writing into it.
        fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
        const auto error = save_choices(dir_, other);
        ASSERT_NE(error, std::nullopt);
        EXPECT_NE(error->text.find("Permission denied"), std::string::npos) << error->text;
    } else {
        // The child needs search permission on both levels to get as far as the save. Others
        // receive no write permission on dir_, so that is where it must be denied.
        fs::permissions(root_, fs::perms::owner_all | fs::perms::others_exec);
        fs::permissions(dir_, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The group goes first, because after setuid the process no longer has the right to
            // change it. Exit status 2 means the switch failed, 1 that the save did not fail as
            // expected, 0 that it did. _exit ends the child without running the exit handlers or
            // flushing the buffers it shares with the test runner.
            if (::setgid(nobody) != 0 || ::setuid(nobody) != 0) ::_exit(2);
            const auto error = save_choices(dir_, other);
            ::_exit(error && error->text.find("Permission denied") != std::string::npos ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A child killed by a signal has no exit status, so this is checked before WEXITSTATUS is
        // read.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "as nobody, saving into a directory of root's did not fail as expected";
    }
    // The failed save must leave the old bytes untouched and no temporary file beside them, in
    // both branches.
    EXPECT_EQ(read(file()), before);
    EXPECT_EQ(names_in_dir(), std::vector<std::string>{choices_file_name});
}
