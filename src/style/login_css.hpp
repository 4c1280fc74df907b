#pragma once
// The login screen's own stylesheet (login.css, compiled in as a resource): card, entry, clock,
// rule, rows, and the entrance, breathing and shake animations. Colours are palette
// references ("@accent"), so one text works with any palette.

#include <string>
#include <string_view>

namespace glimgate {

// The stylesheet with `font_family` on the window rule. Needs no display.
std::string login_css(std::string_view font_family);

// Appended when rendering without a GPU: the card breathes once after its
// entrance and then rests on its static shadow. Every animated frame repaints the
// window on the CPU there, so an endless breath would keep a core half busy at an
// idle login screen. Only the iteration count changes; the animations stay as
// login.css writes them.
extern const std::string_view card_breathes_once_css;

}  // namespace glimgate
