/*
 * Splits a command line into words and turns those into arguments. split_words walks the text
 * once, the open quote deciding what each character means, and collects a word until unquoted
 * white space or the end of the text finishes it. split_exec then drops field codes and reduces
 * doubled percent signs on the finished words.
 */
#include "discovery/exec_line.hpp"

#include <textutil/text.hpp>

#include <algorithm>
#include <array>

namespace glimgate::discovery {

namespace {

enum class Quote { None, Single, Double };

}  // namespace

SplitWords split_words(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    Quote quote = Quote::None;
    std::size_t pos = 0;

    auto end_word = [&] {
        if (!word.empty()) words.push_back(std::move(word));
        // Puts the moved-from string back into a known state before the next word is collected.
        word.clear();
    };
    // Appends the character at `pos` as written (all its bytes) and steps past it.
    auto take_next = [&] {
        const std::size_t start = pos;
        textutil::next_code_point(text, pos);
        word.append(text.substr(start, pos - start));
    };

    while (pos < text.size()) {
        const char c = text[pos];
        const char closing = quote == Quote::Single ? '\'' : quote == Quote::Double ? '"' : '\0';
        if (quote != Quote::None && c == closing) {
            // Closing a quote does not end the word, so `a"b c"d` gives the single word `ab cd`.
            quote = Quote::None;
            ++pos;
        } else if (c == '\\' && quote != Quote::Single) {
            ++pos;
            if (pos < text.size()) take_next();
            else word.push_back('\\');
        } else if (quote != Quote::None) {
            take_next();
        } else if (c == '"' || c == '\'') {
            quote = c == '"' ? Quote::Double : Quote::Single;
            ++pos;
        } else {
            // Looks ahead on a copy of the position, because a character that is not white space
            // must still be copied from its first byte.
            std::size_t next = pos;
            if (textutil::is_whitespace(textutil::next_code_point(text, next))) {
                end_word();
                pos = next;
            } else {
                take_next();
            }
        }
    }
    end_word();
    return SplitWords{std::move(words), quote != Quote::None};
}

namespace {

// Matches whole words only: `--file=%f` is kept as it stands.
bool is_field_code(std::string_view word) {
    static constexpr std::array<std::string_view, 13> codes = {"%f", "%F", "%u", "%U", "%d", "%D", "%n",
                                                               "%N", "%i", "%c", "%k", "%v", "%m"};
    return std::find(codes.begin(), codes.end(), word) != codes.end();
}

std::string unescape_percent(std::string_view word) {
    std::string out;
    out.reserve(word.size());
    for (std::size_t i = 0; i < word.size(); ++i) {
        out.push_back(word[i]);
        // Skips the second sign of a pair: `100%%` becomes `100%`, and a lone sign stays.
        if (word[i] == '%' && i + 1 < word.size() && word[i + 1] == '%') ++i;
    }
    return out;
}

}  // namespace

std::vector<std::string> split_exec(std::string_view exec) {
    std::vector<std::string> args;
    for (const std::string& word : split_words(exec).words) {
        // Tested before unescaping, so `%%f` is not taken for a code and ends up as the literal
        // `%f`.
        if (is_field_code(word)) continue;
        args.push_back(unescape_percent(word));
    }
    return args;
}

}  // namespace glimgate::discovery
