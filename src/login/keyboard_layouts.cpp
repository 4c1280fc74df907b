/*
 * Builds a map from layout descriptions to codes by searching the registry's text for literal
 * tags, without an XML parser, and shortens a description with the help of that map. The search
 * relies on a layout's name coming before its descriptions.
 */
#include "login/keyboard_layouts.hpp"

#include <algorithm>
#include <cctype>
#include <utility>

namespace glimgate::login {

namespace {

// The text between <tag> and </tag> after `from`, and where it ends; npos when there is none before `limit`.
std::pair<std::string_view, std::size_t> element(std::string_view xml, std::string_view tag, std::size_t from,
                                                 std::size_t limit) {
    // The tag is matched whole, so an element with attributes is not found. For the tag name in
    // "<name>us</name>", searched from 0, the text runs from 6 to 8 and the returned position is
    // 15.
    const std::string open = "<" + std::string(tag) + ">";
    const std::string close = "</" + std::string(tag) + ">";
    const auto start = xml.find(open, from);
    if (start == std::string_view::npos || start >= limit) return {{}, std::string_view::npos};
    const auto text = start + open.size();
    const auto end = xml.find(close, text);
    // The limit keeps the search inside one layout's block, so it cannot pick up text from the
    // next.
    if (end == std::string_view::npos || end > limit) return {{}, std::string_view::npos};
    return {xml.substr(text, end - text), end + close.size()};
}

std::string unescaped(std::string_view text) {
    static constexpr std::pair<std::string_view, char> entities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    // One pass that never looks at its own output again: "&amp;lt;" becomes "&lt;", not "<".
    // Entities outside the table are copied unchanged.
    for (std::size_t i = 0; i < text.size();) {
        const auto* entity = std::find_if(std::begin(entities), std::end(entities),
                                          [&](const auto& e) { return text.substr(i).starts_with(e.first); });
        if (entity != std::end(entities)) {
            out += entity->second;
            i += entity->first.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

}  // namespace

std::map<std::string, std::string, std::less<>> layout_codes(std::string_view registry_xml) {
    std::map<std::string, std::string, std::less<>> codes;
    std::size_t at = 0;
    while (true) {
        const auto layout = registry_xml.find("<layout>", at);
        if (layout == std::string_view::npos) break;
        auto end = registry_xml.find("</layout>", layout);
        // An unclosed layout reaches to the end of the text; the next search starts there, finds
        // nothing and ends the loop.
        if (end == std::string_view::npos) end = registry_xml.size();
        at = end;
        // The first name in the block is taken as the layout's code; names further on are passed
        // over, since only descriptions are looked for after it.
        const auto [code, after_code] = element(registry_xml, "name", layout, end);
        if (after_code == std::string_view::npos) continue;
        // The layout's own description, then each variant's.
        for (auto next = after_code;;) {
            const auto [description, after] = element(registry_xml, "description", next, end);
            if (after == std::string_view::npos) break;
            // emplace keeps the entry already there, so when two layouts share a description the
            // earlier one in the registry decides the code.
            codes.emplace(unescaped(description), std::string(code));
            next = after;
        }
    }
    return codes;
}

std::string layout_short_name(const std::map<std::string, std::string, std::less<>>& codes,
                              std::string_view description) {
    if (const auto found = codes.find(description); found != codes.end()) {
        std::string name = found->second;
        // The lambda takes unsigned char because toupper is undefined for negative values other
        // than EOF.
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        return name;
    }
    // Not within a character.
    std::size_t length = std::min<std::size_t>(3, description.size());
    // The limit is three bytes, moved back while it would split a UTF-8 character. Two letters of
    // two bytes each have a continuation byte at 3, so the length drops to 2 and one letter is
    // left.
    while (length > 0 && length < description.size()
           && (static_cast<unsigned char>(description[length]) & 0xC0) == 0x80)
        --length;
    return std::string(description.substr(0, length));
}

}  // namespace glimgate::login
