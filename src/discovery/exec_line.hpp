#pragma once
// Turning a desktop entry's `Exec` value into an argument vector.

#include <string>
#include <string_view>
#include <vector>

namespace glimgate::discovery {

struct SplitWords {
    std::vector<std::string> words;
    bool quote_left_open = false;  // the text ended inside quotes; the words read it as closed there
};

// Shell-like word splitting without expansions: quotes, backslashes, Unicode white space. Adjacent
// quoted and unquoted pieces join into one word; an empty word is dropped.
SplitWords split_words(std::string_view text);

// Shell-like word splitting (quotes, backslashes, Unicode white space), then
// field codes such as "%U" dropped and "%%" reduced to "%".
std::vector<std::string> split_exec(std::string_view exec);

}  // namespace glimgate::discovery
