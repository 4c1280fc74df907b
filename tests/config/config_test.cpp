/*
 * Checks how TOML text becomes a Config, and which text is refused. parse_config returns either a
 * Config or a ConfigError; the helpers parsed and error_of each expect one of the two and record a
 * failure on the other. The tests go from defaults through single keys to wrong types, syntax
 * errors and very deep nesting. Unknown keys do not fail the parse; unknown_entries lists them
 * from the raw toml document instead.
 */
#include "config/load.hpp"
#include "config/mapping.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace glimgate::config;

namespace {

// ADD_FAILURE does not stop the test, so a default Config is returned to let the caller's checks
// go on. Testing the alternative first keeps std::get from throwing on an error.
Config parsed(const std::string& text) {
    auto result = parse_config(text);
    if (auto* error = std::get_if<ConfigError>(&result)) ADD_FAILURE() << text << " -> " << error->description;
    return std::holds_alternative<Config>(result) ? std::get<Config>(result) : Config{};
}

// If the text is accepted, the failure is recorded and the result is empty, so a search for an
// expected word in it fails as well.
std::string error_of(const std::string& text) {
    auto result = parse_config(text);
    if (auto* error = std::get_if<ConfigError>(&result)) return error->description;
    ADD_FAILURE() << "accepted: " << text;
    return {};
}

}  // namespace

TEST(Config, DefaultsAreExact) {
    const Config c;
    EXPECT_EQ(c.background.mode, BackgroundMode::Color);
    EXPECT_EQ(c.background.path, "");
    EXPECT_FALSE(c.background.blur);
    EXPECT_FALSE(c.background.ken_burns);
    EXPECT_EQ(c.clock.format, "%H:%M");
    EXPECT_EQ(c.clock.date_format, "%A \xC2\xB7 %b %d");
    // Counted in bytes: the middle dot is the two bytes C2 B7 in UTF-8, and the other nine
    // characters take one each, 11 in all.
    EXPECT_EQ(c.clock.date_format.size(), 11u);
    EXPECT_EQ(c.font.family, "Varela Round");
    EXPECT_EQ(c.sessions.wayland_dirs, std::vector<std::string>{"/usr/share/wayland-sessions"});
    EXPECT_EQ(c.sessions.xsessions_dirs, std::vector<std::string>{"/usr/share/xsessions"});
    EXPECT_EQ(c.sessions.default_id, "orv");
    EXPECT_EQ(c.sessions.x11_starter, (std::vector<std::string>{"startx", "/usr/bin/env"}));
    EXPECT_EQ(c.user.name, "");
    EXPECT_FALSE(c.user.prompt);
    EXPECT_FALSE(c.user.other);
    EXPECT_FALSE(c.sessions.command_entry);
    EXPECT_EQ(c.monitors.card_output, "");
    EXPECT_FALSE(c.monitors.cover_others);
    EXPECT_FALSE(c.monitors.clock_on_others);
}

// Each document sets a few keys, and its check also looks at neighbours that must keep their
// defaults. Unknown sections and keys, such as `[unrelated]` or `font.size`, are passed over. A
// value that is written but empty replaces the default: `wayland_dirs = []` leaves no directories,
// and `default = ""` does not fall back to "orv".
TEST(Config, AcceptedDocumentsMapKeyByKey) {
    struct Case {
        const char* toml;
        std::function<void(const Config&)> check;
    } cases[] = {
        {"", [](const Config& c) { EXPECT_EQ(c.clock.format, "%H:%M"); }},
        {"# only a comment\n[unrelated]\nx = 1\n", [](const Config& c) { EXPECT_EQ(c.font.family, "Varela Round"); }},
        {"[clock]\nformat = \"%H:%M:%S\"\n",
         [](const Config& c) {
             EXPECT_EQ(c.clock.format, "%H:%M:%S");
             EXPECT_EQ(c.clock.date_format, "%A \xC2\xB7 %b %d");
             EXPECT_EQ(c.sessions.default_id, "orv");
         }},
        {"[background]\nmode = \"image\"\npath = \" ~/w.png \"\nblur = true\nken_burns = true\n",
         [](const Config& c) {
             EXPECT_EQ(c.background.mode, BackgroundMode::Image);
             EXPECT_EQ(c.background.path, " ~/w.png ");  // stored as written
             EXPECT_TRUE(c.background.blur);
             EXPECT_TRUE(c.background.ken_burns);
         }},
        {"[sessions]\nwayland_dirs = []\ndefault = \"\"\n",
         [](const Config& c) {
             EXPECT_TRUE(c.sessions.wayland_dirs.empty());
             EXPECT_EQ(c.sessions.xsessions_dirs, std::vector<std::string>{"/usr/share/xsessions"});
             EXPECT_EQ(c.sessions.default_id, "");
         }},
        {"[user]\nother = true\n",
         [](const Config& c) {
             EXPECT_TRUE(c.user.other);
             EXPECT_FALSE(c.user.prompt);
             EXPECT_FALSE(c.sessions.command_entry);
         }},
        {"[sessions]\ncommand_entry = true\n",
         [](const Config& c) {
             EXPECT_TRUE(c.sessions.command_entry);
             EXPECT_EQ(c.sessions.default_id, "orv");
             EXPECT_FALSE(c.user.other);
         }},
        {"[font]\nfamily = \"\"\nsize = 3\n", [](const Config& c) { EXPECT_EQ(c.font.family, ""); }},
        {"[user]\nname = \"  \"\nprompt = true\n",
         [](const Config& c) {
             EXPECT_EQ(c.user.name, "  ");
             EXPECT_TRUE(c.user.prompt);
         }},
        {"top = 1\n[clock]\ndate_format = \"\"\n", [](const Config& c) { EXPECT_EQ(c.clock.date_format, ""); }},
        {"[monitors]\ncard_output = \"HDMI-A-1\"\ncover_others = true\n",
         [](const Config& c) {
             EXPECT_EQ(c.monitors.card_output, "HDMI-A-1");
             EXPECT_TRUE(c.monitors.cover_others);
             EXPECT_FALSE(c.monitors.clock_on_others);
         }},
        {"[monitors]\nclock_on_others = true\n",
         [](const Config& c) {
             EXPECT_EQ(c.monitors.card_output, "");
             EXPECT_TRUE(c.monitors.clock_on_others);
         }},
    };
    for (const auto& c : cases) {
        // Adds the document to every failure reported in this pass, since the checks in the
        // lambdas do not name it themselves.
        SCOPED_TRACE(c.toml);
        c.check(parsed(c.toml));
    }
}

// A single bad value refuses everything, even when an earlier section is good, as in the case with
// a valid `clock.format` before `mode = 1`. Nothing is converted: 1 and "yes" are no booleans, and
// a lone string is no list. Mode words are case-sensitive, so `Image` is refused and quoted in the
// message. The message must name the full key, section first.
TEST(Config, WrongTypesAndModeWordsRejectTheWholeDocument) {
    struct Case {
        const char* toml;
        const char* must_mention;
    } cases[] = {
        {"[clock]\nformat = 5\n", "clock.format"},
        {"[background]\nken_burns = \"yes\"\n", "background.ken_burns"},
        {"[background]\nblur = \"true\"\n", "background.blur"},
        {"[sessions]\nwayland_dirs = \"/x\"\n", "sessions.wayland_dirs"},
        {"[sessions]\nxsessions_dirs = [\"/x\", 3]\n", "sessions.xsessions_dirs"},
        {"[user]\nprompt = 1\n", "user.prompt"},
        {"[user]\nother = \"yes\"\n", "user.other"},
        {"[sessions]\ncommand_entry = 1\n", "sessions.command_entry"},
        {"font = \"x\"\n", "font"},
        {"[background]\nmode = \"Image\"\n", "`Image`"},
        {"[background]\nmode = \"blur\"\n", "`color` or `image`"},
        {"[clock]\nformat = \"%H\"\n[background]\nmode = 1\n", "background.mode"},
        {"[monitors]\ncard_output = 1\n", "monitors.card_output"},
        {"[monitors]\ncover_others = \"yes\"\n", "monitors.cover_others"},
        {"[monitors]\nclock_on_others = 0\n", "monitors.clock_on_others"},
    };
    for (const auto& c : cases) EXPECT_NE(error_of(c.toml).find(c.must_mention), std::string::npos) << c.toml;
}

TEST(Config, SyntaxErrorsCarryLineAndColumn) {
    const auto description = error_of("[clock]\nformat = \"%H\"\nthis is not toml\n");
    EXPECT_NE(description.find("line 3"), std::string::npos) << description;
    EXPECT_NE(description.find("column"), std::string::npos) << description;
}

// The written list replaces the two default words, even when it is empty. A plain string is
// refused rather than wrapped into a list of one.
TEST(Config, X11StarterIsAnArrayOfStrings) {
    EXPECT_EQ(parsed("[sessions]\nx11_starter = [\"sx\"]\n").sessions.x11_starter, std::vector<std::string>{"sx"});
    EXPECT_TRUE(parsed("[sessions]\nx11_starter = []\n").sessions.x11_starter.empty());
    EXPECT_NE(error_of("[sessions]\nx11_starter = \"startx\"\n").find("sessions.x11_starter"), std::string::npos);
}

// Entries are kept as written, as whole `NAME=value` strings in file order; without the key the
// list is empty.
TEST(Config, SessionEnvironmentIsAnArrayOfStrings) {
    EXPECT_TRUE(parsed("").sessions.environment.empty());
    EXPECT_EQ(parsed("[sessions]\nenvironment = [\"A=1\", \"B=2\"]\n").sessions.environment,
              (std::vector<std::string>{"A=1", "B=2"}));
    EXPECT_NE(error_of("[sessions]\nenvironment = \"A=1\"\n").find("sessions.environment"), std::string::npos);
}

TEST(Config, UnknownSectionsAndKeysAreListedByLine) {
    const auto document = toml::parse(
        "top = 1\n[font]\nfamily = \"x\"\nsize = 12\n[colour]\nname = \"x\"\n[sessions]\ndefualt = \"sway\"\n"
        "x11_starter = []\n[user.extra]\n");
    EXPECT_EQ(unknown_entries(document), (std::vector<std::string>{
                                             "unknown key `top` at line 1",
                                             "unknown key `font.size` at line 4",
                                             "unknown section `colour` at line 5",
                                             "unknown key `sessions.defualt` at line 8",
                                             "unknown key `user.extra` at line 10",
                                         }));
}

// toml++ refuses values nested past its own bound; keys and headers are the other ways to build depth.
TEST(Config, DeepNestingIsRefusedOrReadWithoutExhaustingTheStack) {
    // Far deeper than a parser that recurses once per level could be expected to survive on an
    // ordinary stack.
    const std::size_t depth = 200000;
    const std::string arrays = "x = " + std::string(depth, '[') + std::string(depth, ']') + "\n";
    EXPECT_FALSE(error_of(arrays).empty());
    const std::string tables = "x = " + std::string(depth, '{') + std::string(depth, '}') + "\n";
    EXPECT_FALSE(error_of(tables).empty());
    // Builds a key of 200001 parts. As a dotted key, a table header and an array-of-tables header
    // it must meet the same limit of 4096, reported with its position.
    std::string dotted = "a";
    for (std::size_t level = 0; level < depth; ++level) dotted += ".a";
    for (const auto& text : {dotted + " = 1\n", "[" + dotted + "]\n", "[[" + dotted + "]]\n"}) {
        EXPECT_NE(error_of(text).find("nested more than 4096 parts deep at line 1 column"), std::string::npos);
    }
}

TEST(Config, DotsInStringsAndCommentsAreNotKeyParts) {
    // More dots than the nesting limit of 4096, so text would be refused if dots outside of keys
    // were counted.
    const std::string many_dots(5000, '.');
    // Covers a comment and the four string forms of TOML. In the multi-line basic string an
    // escaped quote comes first, which must not be taken for the end of the string.
    for (const auto& text :
         {"# " + many_dots + "\n[clock]\nformat = \"" + many_dots + "\"\n", "[clock]\nformat = '" + many_dots + "'\n",
          "[clock]\nformat = \"\"\"\n\\\"" + many_dots + "\"\"\"\n",
          "[clock]\nformat = \'\'\'" + many_dots + "\'\'\'\n"}) {
        (void)parsed(text);
    }
    // The `a` is column 1 and the dots fill columns 2 to 4098, so the 4097th dot, the first past
    // 4096, is the one reported. The key is already invalid at its second dot, in column 3, so the
    // position also shows that the depth limit is reported ahead of the syntax error.
    EXPECT_NE(error_of("a" + std::string(4097, '.') + "\n").find("at line 1 column 4098"), std::string::npos);
}
