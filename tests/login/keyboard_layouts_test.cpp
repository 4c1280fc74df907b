// Short names for the layouts a display names, through XKB's registry of layouts.

#include "login/keyboard_layouts.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

using namespace glimgate::login;

// A description leads to its layout's code in capitals. A variant gives the code of the layout it
// belongs to, hence "US" and not "INTL", and the short description "en" is not used.
TEST(KeyboardLayouts, NamesLayoutsAndVariantsByTheirCode) {
    const char* registry = R"(<xkbConfigRegistry>
  <layoutList>
    <layout>
      <configItem>
        <name>us</name>
        <shortDescription>en</shortDescription>
        <description>English (US)</description>
        <languageList><iso639Id>eng</iso639Id></languageList>
      </configItem>
      <variantList>
        <variant><configItem><name>intl</name><description>English (US, intl., with dead keys)</description></configItem></variant>
      </variantList>
    </layout>
    <layout>
      <configItem><name>de</name><description>German</description></configItem>
    </layout>
    <layout>
      <configItem><name>ba</name><description>Bosnian &amp; more</description></configItem>
    </layout>
  </layoutList>
</xkbConfigRegistry>)";
    const auto codes = layout_codes(registry);
    // An unknown description falls back to its own beginning, at most three bytes: "Klingon" gives
    // "Kli". In the accented case the first letter takes two bytes and "w" one, so the last letter
    // is left out whole.
    const std::pair<const char*, const char*> cases[] = {
        {"English (US)", "US"},
        {"English (US, intl., with dead keys)", "US"},
        {"German", "DE"},
        {"Bosnian & more", "BA"},
        {"Klingon", "Kli"},
        {"\u00c9w\u00e9", "\u00c9w"},  // not cut inside a character
        {"", ""},
    };
    for (const auto& [description, expected] : cases)
        EXPECT_EQ(layout_short_name(codes, description), expected) << description;
}

// The registry Debian installs, as the greeter reads it.
TEST(KeyboardLayouts, ReadsTheInstalledRegistry) {
    std::ifstream file(layout_registry_path, std::ios::binary);
    // The registry is installed apart from the program, so a machine without it skips the test.
    if (!file) GTEST_SKIP() << "no " << layout_registry_path;
    const std::string xml((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const auto codes = layout_codes(xml);
    // The fallback would give "Eng", "Ger" and "Fre", so these codes prove that the descriptions
    // were found.
    EXPECT_EQ(layout_short_name(codes, "English (US)"), "US");
    EXPECT_EQ(layout_short_name(codes, "German"), "DE");
    EXPECT_EQ(layout_short_name(codes, "French"), "FR");
    // A variant in the real file, which must lead back to its layout.
    EXPECT_EQ(layout_short_name(codes, "German (no dead keys)"), "DE");
}
