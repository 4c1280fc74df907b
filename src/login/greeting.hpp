#pragma once
// The optional line of welcome at the top of the card: the configured text, or a file such as
// /etc/issue with the getty escapes that mean something here filled in.

#include "config/config.hpp"

#include <string>
#include <string_view>

namespace glimgate::login {

// What the getty escapes \s, \n, \r, \v, \m and \S stand for.
struct SystemNames {
    std::string sysname;
    std::string nodename;
    std::string release;
    std::string version;
    std::string machine;
    std::string pretty_name;  // PRETTY_NAME of os-release
    std::string os_release;   // the whole file, for \S{KEY}
};

// Longer greetings are cut to this many lines: the card must still fit a small screen.
inline constexpr int greeting_max_lines = 6;

// The machine's names, from uname(2) and `os_release` (PRETTY_NAME, falling back to sysname).
SystemNames this_system(std::string_view os_release = "/etc/os-release");

// `text` with \s \n \r \v \m \S (\S{KEY}: that os-release key) filled in and \\ as one backslash. The escapes that
// describe a terminal or the moment (\l \t \d \b \u \U \4 \6 \o \O, colours \e) say nothing true on a graphical screen
// and are left out, with any {argument} they carry.
std::string expand_issue_escapes(std::string_view text, const SystemNames& names);

// The greeting to show, "" for none: `text` when set, else the file's text with its escapes
// filled in. Blank lines around it are dropped and at most greeting_max_lines lines are kept.
std::string greeting_text(const config::Greeting& greeting, const SystemNames& names);

}  // namespace glimgate::login
