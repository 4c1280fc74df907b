#pragma once
// The keyboard layouts the compositor or X server was given, and the short names the card shows for
// them. Displays name a layout by its description ("English (US)", "German"); XKB's registry of
// layouts (evdev.xml) gives the code each stands for ("us", "de"). No display needed.

#include <map>
#include <string>
#include <string_view>

namespace glimgate::login {

inline constexpr const char* layout_registry_path = "/usr/share/X11/xkb/rules/evdev.xml";

// Layout code by description, for every layout of the registry and each of its variants (a variant
// stands for its layout's code).
std::map<std::string, std::string, std::less<>> layout_codes(std::string_view registry_xml);

// What the card shows for a layout: its code in capitals ("US"), or for a description the registry
// lacks, its first three letters ("Ger").
std::string layout_short_name(const std::map<std::string, std::string, std::less<>>& codes,
                              std::string_view description);

}  // namespace glimgate::login
