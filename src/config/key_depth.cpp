/*
 * Walks the text once with a small state machine that knows just enough TOML to tell strings and
 * comments from the rest, and counts the dots in what remains. The count runs over the whole
 * document and is not reset per key, so dots in numbers such as 1.5 count as well.
 */
#include "config/key_depth.hpp"

namespace glimgate::config {

std::optional<TextPosition> too_many_dotted_parts(std::string_view text, std::size_t limit) {
    enum class State { Plain, Comment, Basic, Literal, MultiBasic, MultiLiteral };
    State state = State::Plain;
    std::size_t dots = 0;
    TextPosition position;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        const auto rest = text.substr(at);
        switch (state) {
            case State::Plain:
                // Triple quotes must be tested before single ones, or """ would read as an empty
                // string followed by a new opening quote. The loop's own step consumes the third
                // quote.
                if (c == '#') {
                    state = State::Comment;
                } else if (rest.starts_with("\"\"\"")) {
                    state = State::MultiBasic;
                    at += 2;
                    position.column += 2;
                } else if (rest.starts_with("'''")) {
                    state = State::MultiLiteral;
                    at += 2;
                    position.column += 2;
                } else if (c == '"') {
                    state = State::Basic;
                } else if (c == '\'') {
                    state = State::Literal;
                } else if (c == '.' && ++dots > limit) {
                    return position;
                }
                break;
            case State::Comment:
                if (c == '\n') state = State::Plain;
                break;
            case State::Basic:
            case State::MultiBasic:
                // Skips the escaped byte so that \" does not close the string. A newline is left
                // for the next round, where the line counter sees it.
                if (c == '\\' && at + 1 < text.size() && text[at + 1] != '\n') {
                    ++at;
                    ++position.column;
                } else if (state == State::Basic && (c == '"' || c == '\n')) {
                    state = State::Plain;
                } else if (state == State::MultiBasic && rest.starts_with("\"\"\"")) {
                    state = State::Plain;
                    at += 2;
                    position.column += 2;
                }
                break;
            case State::Literal:
                // Literal strings have no escapes. A newline ends the state as well, so a missing
                // quote hides only the rest of its line.
                if (c == '\'' || c == '\n') state = State::Plain;
                break;
            case State::MultiLiteral:
                if (rest.starts_with("'''")) {
                    state = State::Plain;
                    at += 2;
                    position.column += 2;
                }
                break;
        }
        if (c == '\n') {
            ++position.line;
            position.column = 1;
        } else {
            // Columns count bytes, so a two-byte character advances by two.
            ++position.column;
        }
    }
    return std::nullopt;
}

}  // namespace glimgate::config
