/*
 * Pins down how colour text becomes a luminance, how the luminance selects dark or light ink, and
 * which names and inks color_table derives from a palette. Malformed colours get as much attention
 * as good ones: a channel that cannot be read counts as zero and the others still contribute. The
 * last test applies the same luminance function to the contrast of the high contrast palette.
 */
#include "theme/palette.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

namespace {

using theme::dark_ink;
using theme::ink_for;
using theme::light_ink;
using theme::relative_luminance;

TEST(Luminance, ThresholdPairAroundGrey) {
    // Neighbouring greys on either side of the switch: 0.1812 gets dark ink and 0.1779 light ink,
    // so the threshold lies between them.
    EXPECT_NEAR(relative_luminance("#767676"), 0.1812f, 0.0001f);
    EXPECT_NEAR(relative_luminance("#757575"), 0.1779f, 0.0001f);
    EXPECT_EQ(ink_for("#767676"), dark_ink);
    EXPECT_EQ(ink_for("#757575"), light_ink);
}

struct ChannelCase {
    const char* text;
    float luminance;
};

// Makes a failing parameter print as its quoted text, so an empty string stays visible in the
// report.
void PrintTo(const ChannelCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class LuminanceOf : public testing::TestWithParam<ChannelCase> {};

TEST_P(LuminanceOf, ReadsChannelsByCharacterRange) {
    EXPECT_FLOAT_EQ(relative_luminance(GetParam().text), GetParam().luminance);
}

// Weights of red and green in the luminance sum; a full channel with the other two at zero yields
// exactly its weight.
constexpr float red_only = 0.2126f;
constexpr float green_only = 0.7152f;

// Leading "#" signs are skipped, however many, and then each channel takes two characters. "fff"
// gives red "ff", but green would need a fourth character, so green and blue count as zero and
// 0.2126 remains. Characters after the sixth, as in "#ffffff80", have no effect.
INSTANTIATE_TEST_SUITE_P(Texts, LuminanceOf,
                         testing::Values(ChannelCase{"#ffffff", 1.0f}, ChannelCase{"##ffffff", 1.0f},
                                         ChannelCase{"ffffff", 1.0f}, ChannelCase{"#000000", 0.0f},
                                         ChannelCase{"#FF0000", red_only}, ChannelCase{"#00ff00", green_only},
                                         ChannelCase{"fff", red_only},  // green's range runs past the end
                                         ChannelCase{"zz0000", 0.0f}, ChannelCase{"#zzff00", green_only},
                                         ChannelCase{"", 0.0f}, ChannelCase{"#", 0.0f}, ChannelCase{"#ffffff80", 1.0f},
                                         ChannelCase{"#-1ff00", green_only},  // a sign other than "+" is unreadable
                                         ChannelCase{"#++ff00", green_only},  // one "+" at most
                                         ChannelCase{"#ff\xC3\xA9"
                                                     "00",
                                                     red_only},                 // a character is no hex digit
                                         ChannelCase{"#ff00\xC3", red_only}));  // blue's range ends inside a character

TEST(Luminance, PlusSignedChannelsReadAsHex) {
    // "+f" is read as 0f, that is 15, and not as an unreadable channel.
    EXPECT_FLOAT_EQ(relative_luminance("+f0000"), relative_luminance("0f0000"));
    EXPECT_FLOAT_EQ(relative_luminance("00+f00"), relative_luminance("000f00"));
    EXPECT_GT(relative_luminance("+f0000"), 0.0f);
    EXPECT_FLOAT_EQ(relative_luminance("+00000"), 0.0f);
}

TEST(Luminance, SingleGammaSegments) {
    // 10/255 lies on the linear segment, 11/255 on the power curve.
    EXPECT_FLOAT_EQ(relative_luminance("0a0000"), 0.2126f * ((10.0f / 255.0f) / 12.92f));
    EXPECT_GT(relative_luminance("0b0000"), relative_luminance("0a0000"));
}

TEST(Ink, UnreadableColoursGetLightInk) {
    EXPECT_EQ(ink_for("##ffffff"), dark_ink);
    EXPECT_EQ(ink_for("fff"), dark_ink);  // pure red is just above the threshold
    EXPECT_EQ(ink_for("zz0000"), light_ink);
    // None of its channels is readable, so the luminance is zero, as for black, and the ink is
    // light.
    EXPECT_EQ(ink_for("white"), light_ink);
}

TEST(ColorTable, BuiltinPaletteInOrderWithInks) {
    // The comparison covers the order too: eleven colours first, then five inks. blue repeats the
    // accent value.
    const theme::ColorTable expected{
        {"bg", "#0c0c0c"},         {"fg", "#e8e8e8"},        {"surface", "#1a1a1a"}, {"overlay", "#d8d8d8"},
        {"accent", "#eab672"},     {"red", "#b98749"},       {"green", "#cd9450"},   {"yellow", "#e3a85c"},
        {"blue", "#eab672"},       {"pink", "#f6c477"},      {"teal", "#eabe82"},    {"on-bg", "#f5f5f5"},
        {"on-surface", "#f5f5f5"}, {"on-accent", "#11111b"}, {"on-red", "#11111b"},  {"on-overlay", "#11111b"},
    };
    EXPECT_EQ(theme::color_table(theme::builtin_palette()), expected);
}

TEST(ColorTable, InksFollowTheirOwnBackgrounds) {
    theme::Palette palette = theme::builtin_palette();
    palette.accent = "#000080";
    // Unreadable text stays in the table unchanged, while its ink is chosen as for black.
    palette.red = "zz";
    palette.green = "#000000";  // has no ink entry
    const auto table = theme::color_table(palette);
    const auto value = [&](std::string_view name) {
        for (const auto& [n, v] : table) {
            if (n == name) return v;
        }
        // Returned for a name not in the table, so a lookup can also assert absence.
        return std::string("missing");
    };
    EXPECT_EQ(value("blue"), "#000080");
    EXPECT_EQ(value("on-accent"), light_ink);
    EXPECT_EQ(value("on-red"), light_ink);
    EXPECT_EQ(value("red"), "zz");
    EXPECT_EQ(value("on-green"), "missing");
    EXPECT_EQ(table.size(), 16u);
}

}  // namespace

TEST(HighContrast, EveryTextReachesSevenToOneOnWhatItStandsOn) {
    const auto p = theme::high_contrast_palette();
    // Contrast ratio with the lighter colour on top, so argument order does not matter; white on
    // black gives 1.05 / 0.05 = 21.
    const auto ratio = [](std::string_view a, std::string_view b) {
        const float la = theme::relative_luminance(a);
        const float lb = theme::relative_luminance(b);
        return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
    };
    // The entries are views into the strings of p, which therefore has to outlive the array.
    const struct {
        std::string_view text;
        std::string_view ground;
    } pairs[] = {
        {p.fg, p.bg},
        {theme::ink_for(p.surface), p.surface},
        {p.accent, p.surface},
        {p.red, p.surface},
        {p.teal, p.surface},
        {p.overlay, p.surface},
        {theme::ink_for(p.accent), p.accent},
        {theme::ink_for(p.red), p.red},
    };
    for (const auto& pair : pairs) EXPECT_GE(ratio(pair.text, pair.ground), 7.0f) << pair.text << " on " << pair.ground;
    // Guards against the high contrast palette merely being the builtin one.
    EXPECT_NE(p, theme::builtin_palette());
}
