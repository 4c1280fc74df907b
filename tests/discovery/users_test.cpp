/*
 * Checks how the list of accounts for the login screen is made from passwd and login.defs text.
 * read_uid_bounds takes the uid range from login.defs, parse_passwd_line judges one line against
 * it, and human_accounts sorts and merges the accepted lines. discover_users reads the files and
 * applies the user settings on top. Most tests feed in text or temporary files; the last one reads
 * the machine's own files and compares the result with the C library's reading.
 */
#include "discovery/users.hpp"

#include "fixture.hpp"
#include <textutil/text.hpp>

#include <pwd.h>

#include <algorithm>
#include <cstdio>
#include <tuple>

using namespace glimgate::discovery;
using discovery_test::TempFolder;

namespace {

// Carries the three fields the tests compare, so that expected lists can be written as plain
// braces.
struct Account {
    std::string name;
    std::string display_name;
    std::uint32_t uid;
};

std::vector<Account> accounts(const std::vector<UserEntry>& users) {
    std::vector<Account> out;
    for (const auto& u : users) out.push_back({u.name, u.display_name, u.uid});
    return out;
}

// Has to be in the same namespace as Account, so that argument-dependent lookup finds it when
// vectors of accounts are compared inside the test library. The same holds for PrintTo below,
// which GoogleTest calls to show a mismatch.
bool operator==(const Account& a, const Account& b) {
    return a.name == b.name && a.display_name == b.display_name && a.uid == b.uid;
}

void PrintTo(const Account& a, std::ostream* os) { *os << a.name << "/" << a.display_name << "/" << a.uid; }

// The uid is text, so it goes into the line as given. The result ends in a newline, so lines can
// be joined with + into a whole file.
std::string passwd_line(const std::string& name, const std::string& uid, const std::string& gecos = "",
                        const std::string& shell = "/bin/bash") {
    return name + ":x:" + uid + ":100:" + gecos + ":/home/" + name + ":" + shell + "\n";
}

}  // namespace

// Each bound keeps its default, 1000 or 60000, until a line gives it a valid number. The key must
// match exactly, case included, and be parted from the number by white space, so "UID_MIN=10" does
// nothing. A later valid line replaces an earlier one, but a bad one does not: 5 then 6 gives 6, 5
// then x stays 5. 4294967295 is the largest 32-bit value; one more is ignored rather than wrapped.
TEST(UidBounds, ReadFromLoginDefs) {
    struct Case {
        std::string text;
        std::uint32_t uid_min;
        std::uint32_t uid_max;
    };
    const std::vector<Case> cases = {
        {"", 1000, 60000},
        {"UID_MIN 500\n", 500, 60000},
        {"UID_MIN\t\t 500   # people start here\r\nUID_MAX 70000", 500, 70000},
        {"  UID_MAX\u00A01234\n", 1000, 1234},
        {"UID_MAX 6000x\n", 1000, 60000},
        {"#UID_MIN 10\n", 1000, 60000},
        {"# UID_MIN 10\n", 1000, 60000},
        {"UID_MIN=10\n", 1000, 60000},
        {"UID_MIN = 10\n", 1000, 60000},
        {"UID_MIN\n", 1000, 60000},
        {"uid_min 10\n", 1000, 60000},
        {"UID_MIN +7\n", 7, 60000},
        {"UID_MIN -7\n", 1000, 60000},
        {"UID_MIN +\n", 1000, 60000},
        {"UID_MAX 4294967295\n", 1000, 4294967295u},
        {"UID_MAX 4294967296\n", 1000, 60000},
        {"UID_MIN 5\nUID_MIN 6\n", 6, 60000},
        {"UID_MIN 5\nUID_MIN x\n", 5, 60000},
        {"SYS_UID_MIN 1\nUID_MINIMUM 2\n", 1000, 60000},
    };
    for (const auto& c : cases) {
        const auto bounds = read_uid_bounds(c.text);
        EXPECT_EQ(bounds.uid_min, c.uid_min) << c.text;
        EXPECT_EQ(bounds.uid_max, c.uid_max) << c.text;
    }
}

// The uid must be a plain number within the bounds, both ends included. 4294968296 is 2^32 + 1000,
// which would pass as 1000 if it were cut to 32 bits. The shell is the seventh field and is
// compared whole: "/bin/false" is refused, "false" and "/bin/falsehood" are not. The display name
// is the comment field up to its first comma, trimmed of Unicode white space, or the account name
// if nothing remains.
TEST(PasswdLine, WhichAccountsCount) {
    struct Case {
        std::string line;
        std::optional<Account> expected;
    };
    const std::vector<Case> cases = {
        {"alice:x:1000:1000:Alice Liddell,,,:/home/alice:/bin/bash", Account{"alice", "Alice Liddell", 1000}},
        {"bob:x:60000:1::/home/bob:/bin/zsh", Account{"bob", "bob", 60000}},
        {"bob:x:+1001:1::/home/bob:/bin/sh", Account{"bob", "bob", 1001}},
        {"bob:x:999:1::/home/bob:/bin/sh", std::nullopt},
        {"bob:x:60001:1::/home/bob:/bin/sh", std::nullopt},
        {"bob:x:-1000:1::/home/bob:/bin/sh", std::nullopt},
        {"bob:x::1::/home/bob:/bin/sh", std::nullopt},
        {"bob:x:1e3:1::/home/bob:/bin/sh", std::nullopt},
        {"bob:x: 1000:1::/home/bob:/bin/sh", std::nullopt},
        {"bob:x:4294968296:1::/home/bob:/bin/sh", std::nullopt},
        {"nobody:x:1000:1::/nonexistent:/bin/sh", std::nullopt},
        {"bob:x:1000:1::/home/bob:/usr/sbin/nologin", std::nullopt},
        {"bob:x:1000:1::/home/bob:/sbin/nologin", std::nullopt},
        {"bob:x:1000:1::/home/bob:/bin/false", std::nullopt},
        {"bob:x:1000:1::/home/bob:", std::nullopt},
        {"bob:x:1000:1::/home/bob", std::nullopt},
        {"bob:x:1000", std::nullopt},
        {"", std::nullopt},
        {"bob:x:1000:1::/home/bob:false", Account{"bob", "bob", 1000}},
        {"bob:x:1000:1::/home/bob:/bin/falsehood", Account{"bob", "bob", 1000}},
        {"bob:x:1000:1::/home/bob:/bin/sh:extra:fields", Account{"bob", "bob", 1000}},
        {"bob:x:1000:1::/home/bob::/bin/sh", std::nullopt},
        {"bob:x:1000:1:   ,room 4:/home/bob:/bin/sh", Account{"bob", "bob", 1000}},
        {"bob:x:1000:1: Bob B. Builder , 4:/home/bob:/bin/sh", Account{"bob", "Bob B. Builder", 1000}},
        {"bob:x:1000:1:\u00A0Zo\u00EB\u3000:/home/bob:/bin/sh", Account{"bob", "Zo\u00EB", 1000}},
        {"+bob:x:1000:1::/home/bob:/bin/sh", Account{"+bob", "+bob", 1000}},
        {":x:1000:1::/home/bob:/bin/sh", std::nullopt},
        {":x:1000:1:Bob:/home/bob:/bin/sh", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto got = parse_passwd_line(c.line, UidBounds{});
        // Asserted so that *c.expected below is read only when it holds a value.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.line;
        if (got) {
            EXPECT_EQ((Account{got->name, got->display_name, got->uid}), *c.expected) << c.line;
        }
    }
    // The same uid 999 that the default bounds refuse is accepted once the minimum is 500. In the
    // reversed range below, 1000 meets the maximum but not the minimum.
    EXPECT_TRUE(parse_passwd_line("bob:x:999:1::/home/bob:/bin/sh", UidBounds{500, 60000}));
    EXPECT_FALSE(parse_passwd_line("bob:x:1000:1::/home/bob:/bin/sh", UidBounds{2000, 1000}));
}

// Merging looks at neighbours after the sort and compares names alone. The two erin lines become
// one and keep the first display name, and gus at 1006 and 1007 also becomes one entry with the
// lower uid. The two dave entries both stay because frank, at 1004, sorts between them.
TEST(HumanAccounts, SortedByUidThenNameWithNeighboursMerged) {
    const std::string text = passwd_line("carol", "1001") + passwd_line("bob", "1000") + passwd_line("anna", "1000")
                             + passwd_line("ann", "1000") + passwd_line("daemon", "1", "", "/usr/sbin/nologin")
                             + passwd_line("erin", "1002", "Erin First") + passwd_line("erin", "1002", "Erin Second")
                             + passwd_line("dave", "1003") + passwd_line("frank", "1004") + passwd_line("dave", "1005")
                             + passwd_line("gus", "1006") + passwd_line("gus", "1007");
    EXPECT_EQ(accounts(human_accounts(text, UidBounds{})), (std::vector<Account>{
                                                               {"ann", "ann", 1000},
                                                               {"anna", "anna", 1000},
                                                               {"bob", "bob", 1000},
                                                               {"carol", "carol", 1001},
                                                               {"erin", "Erin First", 1002},
                                                               {"dave", "dave", 1003},
                                                               {"frank", "frank", 1004},
                                                               {"dave", "dave", 1005},
                                                               {"gus", "gus", 1006},
                                                           }));
}

// The copies of "same" tie on uid and name, so keeping "Copy 0" means the sort must preserve file
// order among equals. With 200 copies, a sort that does not is much more likely to show it than
// with two.
TEST(HumanAccounts, RepeatedAccountKeepsItsFirstLineInAnyNumber) {
    std::string text;
    for (int i = 0; i < 200; ++i) {
        text += passwd_line("same", "1500", "Copy " + std::to_string(i));
        // 37 shares no factor with 1000, so the 200 uids all differ, and they arrive out of order.
        // None of them is 1500, so the result is 200 users plus the one merged account.
        text += passwd_line("user" + std::to_string(i), std::to_string(1000 + (i * 37) % 1000));
    }
    const auto users = human_accounts(text, UidBounds{});
    ASSERT_EQ(users.size(), 201u);
    const auto same = std::find_if(users.begin(), users.end(), [](const UserEntry& u) { return u.name == "same"; });
    ASSERT_NE(same, users.end());
    EXPECT_EQ(same->display_name, "Copy 0");
    EXPECT_TRUE(std::is_sorted(users.begin(), users.end(), [](const UserEntry& a, const UserEntry& b) {
        return std::tie(a.uid, a.name) < std::tie(b.uid, b.name);
    }));
}

class DiscoverUsers : public TempFolder {};

TEST_F(DiscoverUsers, PromptAndFixedNameReadNothing) {
    const auto passwd = write("passwd", passwd_line("alice", "1000"));
    // The flag set to true wins over both the configured name and the readable passwd file, and
    // the list is empty.
    EXPECT_TRUE(discover_users({"alice", true, {}}, passwd, root / "none").empty());
    // A fixed name is trimmed and returned with uid 0 without being looked up: the passwd path
    // does not even exist.
    EXPECT_EQ(accounts(discover_users({" \t guest\u00A0", false, {}}, root / "missing", root / "none")),
              (std::vector<Account>{{"guest", "guest", 0}}));
    // A name that is blank after trimming counts as not set, so the accounts come from passwd.
    EXPECT_EQ(accounts(discover_users({" \u3000 ", false, {}}, passwd, root / "none")),
              (std::vector<Account>{{"alice", "alice", 1000}}));
}

TEST_F(DiscoverUsers, BoundsComeFromLoginDefs) {
    const auto passwd = write("passwd", passwd_line("sys", "999") + passwd_line("alice", "1000"));
    // Without login.defs the default minimum of 1000 applies, which keeps sys, at 999, out.
    EXPECT_EQ(accounts(discover_users({}, passwd, root / "missing")), (std::vector<Account>{{"alice", "alice", 1000}}));
    const auto defs = write("login.defs", "# people\nUID_MIN\t500\n");
    EXPECT_EQ(accounts(discover_users({}, passwd, defs)),
              (std::vector<Account>{{"sys", "sys", 999}, {"alice", "alice", 1000}}));
    // One byte that is not UTF-8 makes the whole file count as unreadable, so its UID_MIN 500 has
    // no effect and the default returns.
    const auto latin1_defs = write("latin1.defs", "# caf\xe9\nUID_MIN 500\n");
    EXPECT_EQ(accounts(discover_users({}, passwd, latin1_defs)), (std::vector<Account>{{"alice", "alice", 1000}}));
}

TEST_F(DiscoverUsers, HiddenAccountsAreLeftOut) {
    const auto passwd =
        write("passwd", passwd_line("alice", "1000") + passwd_line("bob", "1001") + passwd_line("carol", "1002"));
    const auto listed = [&](std::vector<std::string> hidden) {
        glimgate::config::User user;
        user.hidden = std::move(hidden);
        std::vector<std::string> names;
        for (const auto& account : discover_users(user, passwd, root / "none")) names.push_back(account.name);
        return names;
    };
    EXPECT_EQ(listed({"bob"}), (std::vector<std::string>{"alice", "carol"}));
    // Hidden names must match exactly: a different case or a trailing space hides nobody, and a
    // name without an account is ignored.
    EXPECT_EQ(listed({"Bob", "bob ", "nobody"}), (std::vector<std::string>{"alice", "bob", "carol"}));
    EXPECT_TRUE(listed({"carol", "alice", "bob"}).empty()) << "with every account hidden the name is typed";
}

TEST_F(DiscoverUsers, UnreadablePasswordFileGivesNoAccounts) {
    // The bad byte is in bob's line, yet alice is lost as well, because the file is decoded as a
    // whole before any line is parsed.
    const auto latin1 = write("latin1", passwd_line("alice", "1000") + passwd_line("bob", "1001", "J\xf6rg"));
    EXPECT_TRUE(discover_users({}, latin1).empty());
    EXPECT_TRUE(discover_users({}, root / "missing").empty());
    // A directory given as the password file is treated like a missing one.
    EXPECT_TRUE(discover_users({}, root).empty());
}

// The machine's own files, checked against the C library's reader of the same file.
TEST(DiscoverUsersOnThisMachine, HumanAccountsInRangeSortedWithoutSystemOnes) {
    const auto users = discover_users({});
    std::FILE* file = std::fopen("/etc/passwd", "r");
    if (!file) GTEST_SKIP() << "/etc/passwd cannot be read";
    // An unreadable login.defs becomes empty text, for which read_uid_bounds returns its defaults.
    const auto defs = textutil::read_utf8_file("/etc/login.defs").value_or("");
    const auto bounds = read_uid_bounds(defs);
    std::vector<Account> expected;
    // fgetpwent returns a pointer to storage that the next call overwrites, so the fields are
    // copied into an Account before the loop goes on.
    while (const passwd* pw = ::fgetpwent(file)) {
        const std::string shell = pw->pw_shell ? pw->pw_shell : "";
        if (pw->pw_uid < bounds.uid_min || pw->pw_uid > bounds.uid_max) continue;
        if (std::string(pw->pw_name) == "nobody" || !is_login_shell(shell)) continue;
        // The display name is left blank because the comparison below uses only name and uid.
        expected.push_back({pw->pw_name, "", pw->pw_uid});
    }
    std::fclose(file);
    // The file may list accounts in any order, so the expected list gets the same uid-then-name
    // order before the two are compared by index.
    std::sort(expected.begin(), expected.end(),
              [](const Account& a, const Account& b) { return std::tie(a.uid, a.name) < std::tie(b.uid, b.name); });

    ASSERT_EQ(users.size(), expected.size());
    for (std::size_t i = 0; i < users.size(); ++i) {
        EXPECT_EQ(users[i].name, expected[i].name);
        EXPECT_EQ(users[i].uid, expected[i].uid);
        // Holds even for an account with an empty comment field, since the account name then
        // stands in.
        EXPECT_FALSE(users[i].display_name.empty());
        EXPECT_NE(users[i].name, "nobody");
    }
}
