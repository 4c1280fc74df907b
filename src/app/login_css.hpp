#pragma once
// The login screen's own stylesheet: card, entry, clock, rule, rows, and the
// entrance, breathing, shake and spinner animations. Colours are palette
// references ("@accent"), so one text works with any palette.

#include <string>
#include <string_view>

namespace glimgate {

std::string login_css(std::string_view font_family);

}  // namespace glimgate
