/*
 * Checks which files read_account_picture will hand out as the picture of an account. It looks up
 * the account name directly below a folder and returns either the bytes or a PictureError. The
 * tests lay out files in a temporary folder and set the size limit and the expected owner through
 * PictureLimits.
 */
#include "discovery/account_picture.hpp"

#include "fixture.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <variant>

namespace discovery_test {
namespace {

using glimgate::discovery::PictureError;
using glimgate::discovery::PictureLimits;

class AccountPicture : public TempFolder {
protected:
    // The files of the test belong to whoever runs it; that owner stands in for root.
    PictureLimits limits{64, ::geteuid()};

    // Uses `limits` as it stands at the call, so a test can change the owner or the size first.
    std::variant<std::vector<std::uint8_t>, PictureError> read(std::string_view account) const {
        return glimgate::discovery::read_account_picture(root, account, limits);
    }
};

TEST_F(AccountPicture, ReadsTheAccountsFileWhole) {
    // Not a real picture: the bytes come back unexamined, including one above 7F.
    write("alice", "\x89PNG picture");
    const auto read_back = read("alice");
    ASSERT_TRUE(std::holds_alternative<std::vector<std::uint8_t>>(read_back));
    const auto& bytes = std::get<std::vector<std::uint8_t>>(read_back);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "\x89PNG picture");
}

TEST_F(AccountPicture, RefusesWhatIsNotAPlainFileOfTheOwnerWithinTheLimit) {
    write("elsewhere/secret", "not to be shown");
    // The target is a plain file with the right owner, so the refusal is due to the link itself.
    fs::create_symlink(root / "elsewhere" / "secret", root / "linked");
    fs::create_directory(root / "folder");
    // Opening a pipe for reading normally blocks until a writer appears, so a careless open would
    // hang here instead of failing.
    ASSERT_EQ(::mkfifo((root / "pipe").c_str(), 0600), 0);
    // The limit is inclusive: with 64 allowed, 65 bytes are too large and 64 are read. An empty
    // file counts as missing.
    write("large", std::string(65, 'x'));
    write("exact", std::string(64, 'x'));
    write("empty", "");
    // `elsewhere/secret` exists as a plain file, yet is refused for its name because an account
    // name may not lead into another folder.
    const struct {
        const char* account;
        PictureError error;
    } cases[] = {
        {"nobody-here", PictureError::Missing},  {"linked", PictureError::NotAFile},
        {"folder", PictureError::NotAFile},      {"pipe", PictureError::NotAFile},
        {"large", PictureError::TooLarge},       {"empty", PictureError::Missing},
        {"../elsewhere", PictureError::BadName}, {"elsewhere/secret", PictureError::BadName},
        {"..", PictureError::BadName},           {"", PictureError::BadName},
    };
    for (const auto& c : cases) {
        const auto read_back = read(c.account);
        ASSERT_TRUE(std::holds_alternative<PictureError>(read_back)) << c.account;
        EXPECT_EQ(std::get<PictureError>(read_back), c.error) << c.account;
    }
    EXPECT_TRUE(std::holds_alternative<std::vector<std::uint8_t>>(read("exact")));
}

TEST_F(AccountPicture, RefusesAFileOfAnotherOwner) {
    write("alice", "picture");
    // Shifting the expected owner by one makes the test's own file foreign, which spares a chown
    // that would need privileges.
    limits.owner = ::geteuid() + 1;
    const auto read_back = read("alice");
    ASSERT_TRUE(std::holds_alternative<PictureError>(read_back));
    EXPECT_EQ(std::get<PictureError>(read_back), PictureError::NotRoots);
}

TEST_F(AccountPicture, AMissingFolderMeansNoPicture) {
    const auto read_back = glimgate::discovery::read_account_picture(root / "absent", "alice", limits);
    ASSERT_TRUE(std::holds_alternative<PictureError>(read_back));
    EXPECT_EQ(std::get<PictureError>(read_back), PictureError::Missing);
}

}  // namespace
}  // namespace discovery_test
