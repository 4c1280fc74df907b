/*
 * Produces the GTK stylesheet text for a palette, and can replace its named colours by their
 * values for a consumer that has no colour definitions. base_stylesheet writes one definition per
 * color_table entry and then appends the rules of widget_rules, which name palette colours only as
 * "@name". resolve_palette_refs accepts CSS text of any origin and substitutes those references.
 * Both public functions take their names from color_table, so a name used in the rules has to
 * exist there, or it stays an undefined reference.
 */
#include "theme/stylesheet.hpp"

#include <algorithm>

namespace theme {
namespace {

constexpr std::string_view font_family = "Varela Round, sans-serif";
constexpr int base_font_size = 14;
constexpr int small_font_size = 12;
constexpr int corner_radius = 8;
constexpr int small_corner_radius = 6;
// Far larger than half the height of an ordinary widget; CSS scales oversized radii down to fit,
// which leaves fully rounded ends whatever the size.
constexpr int pill_radius = 999;
constexpr int small_spacing = 4;
constexpr int medium_spacing = 8;
constexpr int large_spacing = 12;
constexpr int wide_spacing = 16;
constexpr int thin_track = 6;

// CSS lengths other than zero need a unit: px(8) gives "8px".
std::string px(int value) { return std::to_string(value) + "px"; }

// Takes no palette, so the text is the same on each call and a palette change alters only the
// definitions in front of it. The two reds and the white of the destructive button are literals
// and do not follow the palette. Rule order matters: "button:hover" and "button.suggested-action"
// have equal specificity, so the later one wins, and the suggested and destructive buttons
// therefore carry hover rules of their own.
std::string widget_rules() {
    const std::string radius = px(corner_radius);
    const std::string small_radius = px(small_corner_radius);
    const std::string pill = px(pill_radius);
    const std::string small_font = px(small_font_size);
    const std::string track = px(thin_track);
    // The empty string starts the chain, so every + below joins onto a std::string and a rule may
    // begin with a plain literal.
    return std::string{}  //
           + "* { font-family: '" + std::string(font_family) + "'; font-size: " + px(base_font_size) + "; }\n"
           + "window { background-color: @bg; color: @on-bg; }\n"
           + ".dim-label, .dim { opacity: 0.6; font-size: " + small_font + "; }\n"
           + ".page-title { font-size: 1.4em; font-weight: bold; }\n"
           + ".heading { font-weight: bold; opacity: 0.85; }\n"
           + ".page-subtitle { opacity: 0.7; font-size: " + small_font + "; }\n"
           + "button { background-color: @surface; color: @on-surface; border: none; border-radius: " + radius
           + "; padding: " + px(medium_spacing) + " " + px(wide_spacing) + "; }\n"
           + "button:hover { background-color: alpha(@on-surface, 0.14); }\n"
           + "button:active { background-color: alpha(@on-surface, 0.20); }\n"
           + "button:disabled { opacity: 0.5; }\n"
           + "button.flat { background-color: transparent; color: @on-bg; }\n"
           + "button.suggested-action { background-color: @accent; color: @on-accent; }\n"
           + "button.suggested-action:hover { background-color: alpha(@accent, 0.85); }\n"
           + "button.destructive-action { background-color: #e01b24; color: #ffffff; }\n"
           + "button.destructive-action:hover { background-color: #c01c28; }\n"
           + "entry, spinbutton { background-color: @surface; color: @on-surface; border: 1px solid @overlay; "
             "border-radius: " + small_radius + "; padding: " + px(small_spacing) + " " + px(medium_spacing)
           + "; caret-color: @on-surface; }\n"
           + "entry:focus-within, spinbutton:focus-within { border-color: @accent; outline: none; }\n"
           + "entry image, spinbutton button { color: @on-surface; }\n"
           + "dropdown > button { background-color: @surface; color: @on-surface; border-radius: " + small_radius
           + "; }\n"
           + "popover > contents { background-color: @surface; color: @on-surface; border-radius: " + radius
           + "; }\n"
           + "switch { background-color: @overlay; border-radius: " + pill + "; }\n"
           + "switch:checked { background-color: @accent; }\n"
           + "switch slider { background-color: @on-surface; border-radius: " + pill + "; }\n"
           + "scale trough { background-color: @overlay; border-radius: " + pill + "; min-height: " + track
           + "; }\n"
           + "scale trough highlight { background-color: @accent; border-radius: " + pill + "; min-height: "
           + track + "; }\n"
           + "scale slider { background-color: @on-bg; border-radius: " + pill + "; }\n"
           + "list, listbox { background-color: transparent; }\n"
           + "list.boxed-list, listbox.boxed-list { background-color: @surface; border-radius: " + radius
           + "; }\n"
           + "row { border-radius: " + small_radius + "; }\n"
           + "row:selected, list row:selected { background-color: @accent; color: @on-accent; }\n"
           + ".sidebar { background-color: @surface; color: @on-surface; }\n"
           + ".sidebar row { padding: " + px(medium_spacing) + " " + px(large_spacing) + "; }\n"
           + ".sidebar row:selected { background-color: @accent; color: @on-accent; }\n"
           + ".sidebar .section-header { padding: " + px(large_spacing) + " " + px(large_spacing) + " "
           + px(small_spacing) + " " + px(large_spacing) + "; font-size: " + small_font
           + "; font-weight: bold; opacity: 0.55; }\n"
           + ".card { background-color: @surface; color: @on-surface; border-radius: " + radius
           + "; padding: " + px(large_spacing) + "; }\n"
           + ".chip, .pill { background-color: @overlay; color: @on-overlay; border-radius: " + pill
           + "; padding: " + px(small_spacing) + " " + px(large_spacing) + "; font-size: " + small_font
           + "; }\n"
           + ".chip.active, .pill.active { background-color: @accent; color: @on-accent; }\n"
           + "scrollbar { background-color: transparent; }\n"
           + "scrollbar slider { background-color: alpha(@on-bg, 0.25); border-radius: " + pill
           + "; min-width: " + track + "; min-height: " + track + "; }\n"
           + "scrollbar slider:hover { background-color: alpha(@on-bg, 0.45); }\n"
           + "textview, .mono { font-family: monospace; }\n"
           + "textview text { background-color: @surface; color: @on-surface; }\n";
}

}  // namespace

// The definitions come first and the rules after them. Colour values are copied in as they stand,
// without a check of their syntax.
std::string base_stylesheet(const Palette& palette) {
    std::string css;
    for (const auto& [name, value] : color_table(palette)) {
        // The pair "accent", "#eab672" becomes "@define-color accent #eab672;". Each definition
        // ends its own line, so the definitions can be filtered out line by line.
        css.append("@define-color ").append(name).append(" ").append(value).append(";\n");
    }
    css += widget_rules();
    return css;
}

// Names that are not in the table are left untouched. The definitions in a base stylesheet
// survive, since the name there has no "@" directly before it.
std::string resolve_palette_refs(std::string_view css, const Palette& palette) {
    ColorTable table = color_table(palette);
    // Longest names first, so "@on-surface" is never read as "@on-" plus "surface".
    std::stable_sort(table.begin(), table.end(),
                     [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    std::string text(css);
    // Each pass searches the output of the pass before. Hex values contain no "@", so inserted
    // text is not matched again.
    for (const auto& [name, value] : table) {
        const std::string reference = "@" + name;
        std::string replaced;
        // Only a starting size: "@bg" has three characters and "#0c0c0c" seven, so the text can
        // outgrow it.
        replaced.reserve(text.size());
        // Start of the text not copied yet. In "color: @bg;" the match is at 7, so "color: " is
        // copied, the value follows, and from becomes 10.
        std::size_t from = 0;
        for (auto at = text.find(reference); at != std::string::npos; at = text.find(reference, from)) {
            replaced.append(text, from, at - from);
            replaced += value;
            from = at + reference.size();
        }
        // Copies the tail after the last match, or the whole text when the name does not occur.
        replaced.append(text, from);
        text = std::move(replaced);
    }
    return text;
}

}  // namespace theme
