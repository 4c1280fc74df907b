/*
 * Builds the login screen's GTK CSS as one string: a window rule made for each call, followed by a
 * block of rules that never changes. login_css() gets the font part of the window rule from
 * font_declaration(), which turns a family name into a quoted CSS string and leaves control
 * characters to css_escape(). The fixed rules use palette names such as @surface and @accent that
 * this text does not define, so a palette has to be loaded along with it. No state is kept between
 * calls.
 */
#include "app/login_css.hpp"


namespace glimgate {

namespace {

// "\a " for a line feed: a hexadecimal escape ends at the space.
std::string css_escape(unsigned char byte) {
    // Both indexes below stay within 0 to 15, as a byte is at most 255: DEL (127) gives 127 / 16 =
    // 7 and 127 % 16 = 15, hence "\7f ".
    constexpr char digits[] = "0123456789abcdef";
    std::string escape = "\\";
    // Below 16 the high digit would be a zero, which CSS does not need: a tab (9) becomes "\9 "
    // rather than "\09 ".
    if (byte >= 16) escape += digits[byte / 16];
    escape += digits[byte % 16];
    // The CSS parser swallows this space as part of the escape. Without it a hex digit that
    // follows would be read into the number: a line feed before "b" would give "\ab", the single
    // character U+00AB, instead of "\a b".
    return escape + ' ';
}

// Goes through the name once, byte by byte, so a backslash added here is not escaped a second
// time: the name A"b\c comes out as "A\"b\\c". An empty name gives an empty string rather than an
// empty family, which leaves the window rule without a font-family, so a font set by another
// stylesheet stays in effect.
std::string font_declaration(std::string_view family) {
    if (family.empty()) return {};
    std::string escaped;
    for (char c : family) {
        // Plain char may be signed, and then the bytes of a UTF-8 letter such as é (0xC3 0xA9)
        // would be negative and pass the < 0x20 test below. As unsigned values they are 195 and
        // 169 and reach the last branch, which copies them unchanged.
        const auto byte = static_cast<unsigned char>(c);
        // Left as it is, a backslash at the end of the name would escape the closing quote, and a
        // quote inside it would end the string early, with the rest parsed as CSS.
        if (c == '\\') escaped += "\\\\";
        else if (c == '"') escaped += "\\\"";
        else if (byte < 0x20 || byte == 0x7F) escaped += css_escape(byte);  // a raw LF would end the string
        else escaped += c;
    }
    // The semicolon is part of the result, so the text can be followed by further declarations or
    // by the closing brace.
    return "font-family: \"" + escaped + "\";";
}

// Every rule after the window rule. GTK 4.8 rejects comma-separated keyframe
// selectors, so each keyframe step is written out on its own.
constexpr std::string_view fixed_rules = R"css(
.login-veil { background-image: radial-gradient(ellipse 90% 90% at 50% 45%, alpha(black, 0.0) 35%, alpha(black, 0.44) 100%), linear-gradient(to bottom, alpha(black, 0.40) 0%, alpha(black, 0.16) 42%, alpha(black, 0.36) 100%); }
.login-clock { font-size: 68px; font-weight: 300; color: white; letter-spacing: 1px; text-shadow: 0 3px 22px alpha(black, 0.6); animation: gg-rise 520ms cubic-bezier(0.16, 1, 0.3, 1) both; }
.login-date { font-size: 14px; font-weight: 600; color: alpha(white, 0.8); letter-spacing: 1.5px; text-shadow: 0 1px 10px alpha(black, 0.55); animation: gg-rise 520ms cubic-bezier(0.16, 1, 0.3, 1) 80ms both; }
.login-rule { min-height: 3px; min-width: 88px; margin: 15px 0 22px; border-radius: 3px; background-image: linear-gradient(90deg, alpha(@accent, 0.0), @accent 42%, @teal 100%); box-shadow: 0 0 14px alpha(@accent, 0.5), 0 0 3px alpha(@teal, 0.4); animation: gg-draw 620ms cubic-bezier(0.16, 1, 0.3, 1) 140ms both; }
.login-card { background-image: linear-gradient(to bottom, shade(@surface, 1.06), @surface); color: @on-surface; border: 1px solid alpha(@overlay, 0.10); border-top: 1px solid alpha(white, 0.06); border-radius: 14px; padding: 24px 22px; min-width: 320px; box-shadow: 0 20px 48px alpha(black, 0.55), 0 2px 8px alpha(black, 0.4); animation: gg-pop 480ms cubic-bezier(0.34, 1.56, 0.64, 1) 170ms both, gg-breathe 5s ease-in-out 1400ms infinite; }
.login-card.shake { animation: gg-pop 480ms cubic-bezier(0.34, 1.56, 0.64, 1) 170ms both, gg-breathe 5s ease-in-out 1400ms infinite, gg-shake 400ms cubic-bezier(0.36, 0.07, 0.19, 0.97); }
.login-entry { background-image: linear-gradient(to bottom, shade(@surface, 1.42), shade(@surface, 1.58)); color: @on-surface; border: 1px solid alpha(@overlay, 0.13); border-radius: 9px; padding: 12px 14px; font-size: 15px; caret-color: @accent; box-shadow: inset 0 1px 2px alpha(black, 0.28); transition: border-color 180ms ease, box-shadow 200ms ease, background-image 180ms ease; }
.login-entry:disabled { opacity: 0.5; }
.login-entry > text { background: transparent; }
.login-entry image { color: alpha(@on-surface, 0.55); margin-right: 6px; }
.login-entry:focus-within { border-color: @accent; background-image: linear-gradient(to bottom, shade(@surface, 1.5), shade(@surface, 1.66)); box-shadow: inset 0 1px 2px alpha(black, 0.2), 0 0 0 3px alpha(@accent, 0.22), 0 6px 22px alpha(@accent, 0.14); outline: none; }
.login-entry:focus-within image { color: @accent; }
.login-status { font-size: 12px; color: alpha(@on-surface, 0.68); margin-top: 12px; min-height: 1em; transition: color 160ms ease; }
.login-status.error { color: #ff6b6b; opacity: 1; font-weight: 700; }
.login-spinner { min-width: 16px; min-height: 16px; margin-top: 14px; border: 2px solid alpha(@overlay, 0.16); border-top: 2px solid @accent; border-radius: 999px; opacity: 0; transition: opacity 160ms ease; }
.login-spinner.spinning { opacity: 1; animation: gg-spin 720ms linear infinite; }
.login-session { margin-top: 16px; }
.session-row { background-image: linear-gradient(to bottom, shade(@surface, 1.4), shade(@surface, 1.52)); border: 1px solid alpha(@overlay, 0.12); border-radius: 9px; padding: 7px 10px; transition: border-color 160ms ease; }
.session-row:focus-within { border-color: alpha(@accent, 0.6); }
.session-icon { min-width: 22px; min-height: 22px; border-radius: 6px; background-image: linear-gradient(135deg, @accent, @teal); box-shadow: 0 1px 4px alpha(@accent, 0.35); }
.login-session dropdown { background: transparent; border: none; box-shadow: none; padding: 0; }
.login-session dropdown > button { background: transparent; border: none; box-shadow: none; outline: none; padding: 2px 4px; min-height: 22px; color: alpha(@on-surface, 0.92); font-size: 13px; }
.login-session dropdown > button:hover { background: transparent; }
.login-session dropdown arrow { color: alpha(@on-surface, 0.55); min-height: 14px; min-width: 14px; }
.login-session popover > contents { background: @surface; border: 1px solid alpha(@overlay, 0.14); border-radius: 10px; padding: 5px; box-shadow: 0 12px 32px alpha(black, 0.5); }
.login-session popover row { border-radius: 7px; padding: 7px 11px; font-size: 13px; }
.login-session popover row:selected { background: alpha(@accent, 0.22); color: @on-surface; }
.login-session popover listview, .login-session popover scrolledwindow, .login-session popover viewport { background: transparent; color: @on-surface; }
.login-session popover row, .login-session popover row label { color: @on-surface; }
.login-session popover row:hover { background: alpha(@on-surface, 0.08); }
.login-user { margin-bottom: 12px; }
.user-row { background-image: linear-gradient(to bottom, shade(@surface, 1.4), shade(@surface, 1.52)); border: 1px solid alpha(@overlay, 0.12); border-radius: 9px; padding: 7px 10px; transition: border-color 160ms ease; }
.user-row:focus-within { border-color: alpha(@accent, 0.6); }
.user-icon { min-width: 24px; min-height: 24px; border-radius: 999px; background-image: linear-gradient(135deg, @accent, @teal); box-shadow: 0 1px 5px alpha(@accent, 0.4), inset 0 1px 1px alpha(white, 0.2); }
.user-name { font-size: 14px; font-weight: 600; color: alpha(@on-surface, 0.95); }
.login-user dropdown { background: transparent; border: none; box-shadow: none; padding: 0; }
.login-user dropdown > button { background: transparent; border: none; box-shadow: none; outline: none; padding: 2px 4px; min-height: 24px; color: alpha(@on-surface, 0.95); font-size: 14px; font-weight: 600; }
.login-user dropdown > button:hover { background: transparent; }
.login-user dropdown arrow { color: alpha(@on-surface, 0.55); min-height: 14px; min-width: 14px; }
.login-user popover > contents { background: @surface; border: 1px solid alpha(@overlay, 0.14); border-radius: 10px; padding: 5px; box-shadow: 0 12px 32px alpha(black, 0.5); }
.login-user popover row { border-radius: 7px; padding: 7px 11px; font-size: 13px; }
.login-user popover row:selected { background: alpha(@accent, 0.22); color: @on-surface; }
.login-user popover listview, .login-user popover scrolledwindow, .login-user popover viewport { background: transparent; color: @on-surface; }
.login-user popover row, .login-user popover row label { color: @on-surface; }
.login-user popover row:hover { background: alpha(@on-surface, 0.08); }
@keyframes gg-rise { from { opacity: 0; transform: translateY(20px); } to { opacity: 1; transform: none; } }
@keyframes gg-pop { from { opacity: 0; transform: scale(0.94) translateY(14px); } 70% { transform: scale(1.015) translateY(0); } to { opacity: 1; transform: scale(1) translateY(0); } }
@keyframes gg-draw { from { opacity: 0; transform: scaleX(0); } to { opacity: 1; transform: scaleX(1); } }
@keyframes gg-spin { to { transform: rotate(360deg); } }
@keyframes gg-breathe { 0% { box-shadow: 0 20px 48px alpha(black, 0.55), 0 2px 8px alpha(black, 0.4); } 50% { box-shadow: 0 24px 60px alpha(black, 0.62), 0 0 0 1px alpha(@accent, 0.10), 0 2px 8px alpha(black, 0.4); } 100% { box-shadow: 0 20px 48px alpha(black, 0.55), 0 2px 8px alpha(black, 0.4); } }
@keyframes gg-shake { 10% { transform: translateX(-2px); } 20% { transform: translateX(4px); } 30% { transform: translateX(-7px); } 40% { transform: translateX(7px); } 50% { transform: translateX(-7px); } 60% { transform: translateX(7px); } 70% { transform: translateX(-7px); } 80% { transform: translateX(4px); } 90% { transform: translateX(-2px); } }
)css";

}  // namespace

// The two card rules of fixed_rules again, with gg-breathe run once instead of forever: it starts
// after 1400 ms and is over at 6400 ms. The selectors are equally specific, so these rules win
// only when they come later in the cascade than login_css(). Setting animation replaces the whole
// list, which is why gg-pop and gg-shake are repeated; their keyframes still come from
// fixed_rules. Timing changes have to be made in both places.
const std::string_view card_breathes_once_css =
    ".login-card { animation: gg-pop 480ms cubic-bezier(0.34, 1.56, 0.64, 1) 170ms both, "
    "gg-breathe 5s ease-in-out 1400ms 1; }\n"
    ".login-card.shake { animation: gg-pop 480ms cubic-bezier(0.34, 1.56, 0.64, 1) 170ms both, "
    "gg-breathe 5s ease-in-out 1400ms 1, gg-shake 400ms cubic-bezier(0.36, 0.07, 0.19, 0.97); }\n";

// The window rule matches only a window that has the CSS class "glimgate". In the fixed part,
// .login-card.shake lists gg-pop and gg-breathe again before gg-shake: with gg-shake alone, adding
// the class would drop the other two, and removing it would play the entrance again. The shake
// lasts 400 ms, which fits in the 420 ms that shake() leaves the class on.
std::string login_css(std::string_view font_family) {
    std::string css = "window.glimgate { background-color: @bg; color: @on-bg; " + font_declaration(font_family) + " }";
    // Appended rather than formatted in, since the braces that fill these rules would have to be
    // escaped in a format string.
    css += fixed_rules;
    return css;
}

}  // namespace glimgate
