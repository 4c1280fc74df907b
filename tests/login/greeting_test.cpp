// The greeting: getty's escapes in /etc/issue filled in or left out, and the text bounded.
#include "login/greeting.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

using namespace glimgate::login;

namespace {

// The last field is a whole os-release text, kept raw so that \S{KEY} can be looked up in it:
// VERSION_ID gives "12". Fixed names keep the expected strings the same on every machine.
const SystemNames names{"Linux",
                        "kiosk-3",
                        "6.1.0-18-amd64",
                        "#1 SMP",
                        "x86_64",
                        "Debian GNU/Linux 12 (bookworm)",
                        "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nVERSION_ID=\"12\"\n"};

}  // namespace

// An escape with no value here vanishes together with its {argument}, but the text around it
// stays, so "ip \4{eth0} \6 at" keeps both spaces. Without a closing brace only \4 goes and
// "{eth0" is left as text. ESC and BEL are dropped while the printable "[1m" after them remains. A
// backslash before a two-byte character is kept along with both bytes.
TEST(Greeting, IssueEscapes) {
    const struct {
        const char* issue;
        const char* shown;
    } cases[] = {
        {"Debian GNU/Linux 12 \\n \\l", "Debian GNU/Linux 12 kiosk-3 "},
        {"\\S on \\m, kernel \\s \\r \\v",
         "Debian GNU/Linux 12 (bookworm) on x86_64, kernel Linux 6.1.0-18-amd64 #1 SMP"},
        {"release \\S{VERSION_ID}, \\S{NO_SUCH_KEY}.", "release 12, ."},
        {"ip \\4{eth0} \\6 at \\t on \\d, \\u users", "ip   at  on ,  users"},
        {"\\e{red}warm\\e{reset}", "warm"},
        {"a \\\\ b", "a \\ b"},
        {"trailing \\", "trailing \\"},
        {"open \\4{eth0", "open {eth0"},
        {"raw \x1b[1mbold\x07", "raw [1mbold"},
        {"caf\\\xc3\xa9", "caf\\\xc3\xa9"},
    };
    for (const auto& c : cases) EXPECT_EQ(expand_issue_escapes(c.issue, names), c.shown) << c.issue;
}

// Blank lines at both ends and trailing spaces go, while the first line's indent stays. Eight
// lines are cut to the first six.
TEST(Greeting, TextWinsAndIsBounded) {
    glimgate::config::Greeting greeting;
    EXPECT_EQ(greeting_text(greeting, names), "");
    greeting.text = "\n\n  Welcome to the lab \\n  \n\n";
    EXPECT_EQ(greeting_text(greeting, names), "  Welcome to the lab \\n") << "the text is shown as written";
    greeting.text = "1\n2\n3\n4\n5\n6\n7\n8";
    EXPECT_EQ(greeting_text(greeting, names), "1\n2\n3\n4\n5\n6");
}

TEST(Greeting, FileIsReadWithItsEscapes) {
    const auto dir = std::filesystem::temp_directory_path() / ("greeting-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    // The temporary stream is closed at the end of its statement, so the file is complete before
    // its path is returned.
    const auto write = [&](const char* name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
        return (dir / name).string();
    };
    glimgate::config::Greeting greeting;
    greeting.file = write("issue", "Debian GNU/Linux 12 \\n \\l\n\n");
    EXPECT_EQ(greeting_text(greeting, names), "Debian GNU/Linux 12 kiosk-3");
    // In UTF-8 the byte e9 opens a three-byte character, and a newline cannot continue it.
    greeting.file = write("latin1", "caf\xe9\n");
    EXPECT_EQ(greeting_text(greeting, names), "") << "a file that is not UTF-8 shows nothing";
    // At 71680 bytes the file is refused whole: no shortened beginning is shown.
    greeting.file = write("huge", std::string(70 * 1024, 'x'));
    EXPECT_EQ(greeting_text(greeting, names), "");
    greeting.file = (dir / "missing").string();
    EXPECT_EQ(greeting_text(greeting, names), "");
    // The file setting still names the missing file, so this also shows that a set text does not
    // depend on it.
    greeting.text = "Set text";
    EXPECT_EQ(greeting_text(greeting, names), "Set text");
    std::filesystem::remove_all(dir);
}

// The value is unquoted and its \" pairs become plain quotes. With no file to read, the kernel's
// name stands in for the pretty name.
TEST(Greeting, ThisSystemNamesFromOsRelease) {
    const auto path = std::filesystem::temp_directory_path() / ("os-release-" + std::to_string(getpid()));
    std::ofstream(path) << "NAME=Tiny\nPRETTY_NAME='Tiny \\\"OS\\\" 1'\n";
    const auto system = this_system(path.string());
    EXPECT_EQ(system.pretty_name, "Tiny \"OS\" 1");
    EXPECT_FALSE(system.nodename.empty());
    EXPECT_EQ(this_system((path.string() + ".missing")).pretty_name, system.sysname);
    std::filesystem::remove(path);
}
