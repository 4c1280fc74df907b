/*
 * Checks loading the configuration from disk and choosing its path. Files are written to a folder
 * per test, and load returns the resulting Config together with what load_config printed to
 * stderr. Two kinds of failure are kept apart: a file that cannot be read as text gives defaults
 * silently, while readable but malformed text gives defaults with one warning. The path test
 * changes environment variables through ScopedEnv, which puts them back when the fixture is
 * destroyed.
 */
#include "config/load.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>

using namespace glimgate::config;
namespace fs = std::filesystem;

namespace {

// Sets or unsets environment variables for one test and restores them afterwards.
class ScopedEnv {
public:
    void set(const char* name, std::optional<std::string> value) {
        // Only the first change of a name saves its value; later ones would otherwise store a
        // value set by the test. The string is copied because setenv may invalidate what getenv
        // returned.
        if (!saved_.count(name)) {
            const char* old = std::getenv(name);
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
    ~ScopedEnv() {
        for (const auto& [name, value] : saved_) {
            // A variable that was unset is unset again, not left empty, since resolve_config_path
            // treats the two differently.
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

class LoadConfig : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::path(::testing::TempDir()) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Clears what an earlier run left behind, as the folder is named after the test and is not
        // removed at the end.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    fs::path write(const std::string& name, const std::string& text) {
        const auto path = dir / name;
        // Binary mode keeps the bytes as given. The temporary stream is closed at the end of the
        // statement, so the file is complete before its path is returned.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // The loaded config and what was written to stderr.
    std::pair<Config, std::string> load(const fs::path& path) {
        ::testing::internal::CaptureStderr();
        Config config = load_config(path);
        return {config, ::testing::internal::GetCapturedStderr()};
    }
    fs::path dir;
    ScopedEnv env;
};

}  // namespace

TEST_F(LoadConfig, UnreadableChoicesGiveDefaultsSilently) {
    fs::create_directories(dir / "a-directory.toml");
    // A lone E9 byte before the quote is not valid UTF-8, so this file counts as unreadable, not
    // as malformed.
    write("latin1.toml", "[font]\nfamily = \"caf\xe9\"\n");
    write("empty.toml", "");
    for (const auto& path :
         {dir / "missing.toml", dir / "a-directory.toml", dir / "latin1.toml", dir / "empty.toml", fs::path()}) {
        auto [config, err] = load(path);
        EXPECT_EQ(err, "") << path;
        EXPECT_EQ(config.font.family, "Varela Round") << path;
    }
}

TEST_F(LoadConfig, MalformedFileWarnsOnceAndUsesDefaultsForEverySection) {
    const auto path = write("bad.toml", "[clock]\nformat = \"%S\"\n[background]\nblur = \"yes\"\n");
    auto [config, err] = load(path);
    EXPECT_EQ(config.clock.format, "%H:%M");
    // rfind with position 0 tests for a prefix. Being an ASSERT, it also ensures that the text is
    // longer than the suffix before the subtraction below.
    ASSERT_EQ(err.rfind("warning: failed to parse " + path.string() + ": ", 0), 0u) << err;
    EXPECT_NE(err.find("background.blur"), std::string::npos);
    EXPECT_EQ(err.substr(err.size() - std::string("; using defaults\n").size()), "; using defaults\n");
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
}

TEST_F(LoadConfig, SyntaxErrorOnThirdLineIsReportedWithItsPosition) {
    const auto path = write("syntax.toml", "[clock]\nformat = \"%H\"\nformat = = 3\n");
    auto [config, err] = load(path);
    EXPECT_NE(err.find("line 3"), std::string::npos) << err;
    EXPECT_EQ(config.clock.format, "%H:%M");
}

TEST_F(LoadConfig, GoodFileIsMapped) {
    auto [config, err] = load(write("good.toml", "[user]\nname = \"alice\"\n"));
    EXPECT_EQ(err, "");
    EXPECT_EQ(config.user.name, "alice");
}

TEST_F(LoadConfig, ChosenPathFollowsTheEnvironment) {
    env.set("GLIMGATE_CONFIG", "/nowhere/x.toml");
    EXPECT_EQ(resolve_config_path(), "/nowhere/x.toml");
    // Set but empty is still a choice and gives an empty path; only an unset variable moves on to
    // the other places.
    env.set("GLIMGATE_CONFIG", "");
    EXPECT_EQ(resolve_config_path(), "");
    env.set("GLIMGATE_CONFIG", std::nullopt);
    // This file would be chosen before the user's own, so the cases below can't be checked where
    // it exists.
    if (fs::exists("/etc/greetd/glimgate.toml")) GTEST_SKIP() << "a system configuration file exists";

    // XDG_CONFIG_HOME counts only when it is an absolute path; empty or relative values fall back
    // to HOME. An unset HOME gives `./glimgate`, whereas an empty one gives the relative
    // `.config/glimgate`.
    struct Case {
        std::optional<std::string> xdg, home;
        std::string expected;
    } cases[] = {
        {"/xdg", "/home/a", "/xdg/glimgate/glimgate.toml"},
        {std::nullopt, "/home/a", "/home/a/.config/glimgate/glimgate.toml"},
        {"", "/home/a", "/home/a/.config/glimgate/glimgate.toml"},
        {"relative/dir", "/home/a", "/home/a/.config/glimgate/glimgate.toml"},
        {std::nullopt, std::nullopt, "./glimgate/glimgate.toml"},
        {std::nullopt, "", ".config/glimgate/glimgate.toml"},
    };
    for (const auto& c : cases) {
        env.set("XDG_CONFIG_HOME", c.xdg);
        env.set("HOME", c.home);
        EXPECT_EQ(resolve_config_path(), c.expected);
    }
}
