/*
 * Maps a parsed TOML document onto Config and finds the entries that no setting reads.
 * for_each_section ties each section name to its Config member and to a function that asks a
 * SectionReader for the keys. The same functions run in two ways: with a real table they fill the
 * settings, and with a lister they only record key names, from which unknown_entries learns what
 * is known. The reader's calls return no errors; the first fault is stored and fetched at the end
 * through error().
 */
#include "config/mapping.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

namespace glimgate::config {

namespace {

const char* type_name(const toml::node& node) {
    switch (node.type()) {
        case toml::node_type::table: return "a table";
        case toml::node_type::array: return "an array";
        case toml::node_type::string: return "a string";
        case toml::node_type::integer: return "an integer";
        case toml::node_type::floating_point: return "a float";
        case toml::node_type::boolean: return "a boolean";
        case toml::node_type::date: return "a date";
        case toml::node_type::time: return "a time";
        case toml::node_type::date_time: return "a date-time";
        default: return "nothing";
    }
}

// Reads the keys of one section; the first fault is kept and reported. A lister reads nothing and
// only notes the keys it is asked for.
class SectionReader {
public:
    // The table and the section name are only referred to, so both must outlive the reader.
    SectionReader(const toml::table& table, std::string_view section) : table_(table), section_(section) {}

    static SectionReader lister(std::vector<std::string_view>& keys) {
        // table_ is a reference and needs something to bind to; the static table lives on after
        // this function returns.
        static const toml::table nothing;
        SectionReader reader(nothing, {});
        // The caller's vector must outlive the reader, which keeps only a pointer to it.
        reader.listed_ = &keys;
        return reader;
    }

    void string(std::string_view key, std::string& out) {
        if (const auto* node = present(key)) {
            // A missing key or a wrong type leaves `out` alone, so the default already in it
            // survives.
            if (const auto* value = node->as_string()) out = value->get();
            else wrong_type(key, *node, "a string");
        }
    }
    void boolean(std::string_view key, bool& out) {
        if (const auto* node = present(key)) {
            if (const auto* value = node->as_boolean()) out = value->get();
            else wrong_type(key, *node, "a boolean");
        }
    }
    void strings(std::string_view key, std::vector<std::string>& out) {
        const auto* node = present(key);
        if (!node) return;
        const auto* array = node->as_array();
        if (!array) return wrong_type(key, *node, "an array of strings");
        // Values are gathered apart and moved over only when each element has passed, so ["a", 3]
        // leaves the old list intact. An empty array is valid and replaces the default with an
        // empty list.
        std::vector<std::string> values;
        for (const auto& element : *array) {
            const auto* value = element.as_string();
            if (!value) return wrong_type(key, element, "an array of strings", " element");
            values.push_back(value->get());
        }
        out = std::move(values);
    }
    void mode(std::string_view key, BackgroundMode& out) {
        std::string word;
        const auto* node = present(key);
        // Without this check a missing key would leave `word` empty and be reported as an unknown
        // variant.
        if (!node) return;
        string(key, word);
        // string() has already recorded a wrong type; going on would compare an empty word. The
        // match is case-sensitive, so "Image" is refused.
        if (error_) return;
        if (word == "color") out = BackgroundMode::Color;
        else if (word == "image") out = BackgroundMode::Image;
        else
            fail(fmt::format("unknown variant `{}` for key `{}.{}`, expected `color` or `image`", word, section_, key));
    }

    void power_actions(std::string_view key, std::vector<PowerAction>& out) {
        // Returns early for a lister too, which keeps the key from being noted a second time by
        // strings() below.
        if (!present(key)) return;
        std::vector<std::string> words;
        strings(key, words);
        if (error_) return;
        std::vector<PowerAction> actions;
        for (const auto& word : words) {
            const auto action = power_action_from_word(word);
            if (!action)
                return fail(
                    fmt::format("unknown power action `{}` in `{}.{}`, expected `suspend`, `reboot` or `poweroff`",
                                word, section_, key));
            // Repeats are dropped and the first position counts: ["reboot", "suspend", "reboot"]
            // becomes reboot, suspend.
            if (std::find(actions.begin(), actions.end(), *action) == actions.end()) actions.push_back(*action);
        }
        out = std::move(actions);
    }

    const std::optional<std::string>& error() const { return error_; }

private:
    // The gate for each read. A lister notes the key and sees no value; after a first fault the
    // remaining keys look absent, so nothing more is read from this section.
    const toml::node* present(std::string_view key) const {
        if (listed_) {
            listed_->push_back(key);
            return nullptr;
        }
        return error_ ? nullptr : table_.get(key);
    }
    void wrong_type(std::string_view key, const toml::node& node, std::string_view expected,
                    std::string_view what = "") {
        // The position is that of the offending node, so for a bad array element it points at the
        // element and not at the key.
        const auto& where = node.source().begin;
        fail(fmt::format("invalid type for key `{}.{}`{}: found {}, expected {} at line {} column {}", section_, key,
                         what, type_name(node), expected, where.line, where.column));
    }
    void fail(std::string message) {
        // Later faults are ignored, so the message names the first one in reading order.
        if (!error_) error_ = std::move(message);
    }

    const toml::table& table_;
    std::string_view section_;
    std::optional<std::string> error_;
    // Non-null marks a lister.
    std::vector<std::string_view>* listed_ = nullptr;
};

// The one list of the file's sections and how each key is read: map_config reads with it and
// unknown_entries takes the known keys from it, so a new key is written here once.
template <class Visit>
void for_each_section(Config& config, Visit visit) {
    // The name must equal the TOML section, and each function must ask for its keys
    // unconditionally. A lister gets no values back, so a key requested only when another one is
    // set would be missing from the known keys and reported as unknown.
    visit("background", config.background, [](SectionReader& r, Background& s) {
        r.mode("mode", s.mode);
        r.string("path", s.path);
        r.boolean("blur", s.blur);
        r.boolean("ken_burns", s.ken_burns);
    });
    visit("clock", config.clock, [](SectionReader& r, Clock& s) {
        r.string("format", s.format);
        r.string("date_format", s.date_format);
    });
    visit("font", config.font, [](SectionReader& r, Font& s) { r.string("family", s.family); });
    visit("sessions", config.sessions, [](SectionReader& r, Sessions& s) {
        r.strings("wayland_dirs", s.wayland_dirs);
        r.strings("xsessions_dirs", s.xsessions_dirs);
        r.string("default", s.default_id);
        r.strings("x11_starter", s.x11_starter);
        r.strings("environment", s.environment);
        r.boolean("command_entry", s.command_entry);
    });
    visit("user", config.user, [](SectionReader& r, User& s) {
        r.string("name", s.name);
        r.boolean("prompt", s.prompt);
        r.strings("hidden", s.hidden);
        r.boolean("other", s.other);
    });
    visit("power", config.power, [](SectionReader& r, Power& s) { r.power_actions("actions", s.actions); });
    visit("remember", config.remember, [](SectionReader& r, Remember& s) {
        r.boolean("enabled", s.enabled);
        r.string("directory", s.directory);
    });
    visit("caps_lock", config.caps_lock, [](SectionReader& r, CapsLock& s) { r.boolean("warning", s.warning); });
    visit("keyboard", config.keyboard, [](SectionReader& r, Keyboard& s) { r.boolean("show_layout", s.show_layout); });
    visit("greeting", config.greeting, [](SectionReader& r, Greeting& s) {
        r.string("text", s.text);
        r.string("file", s.file);
    });
    visit("monitors", config.monitors, [](SectionReader& r, Monitors& s) {
        r.string("card_output", s.card_output);
        r.boolean("cover_others", s.cover_others);
        r.boolean("clock_on_others", s.clock_on_others);
    });
    visit("accessibility", config.accessibility, [](SectionReader& r, Accessibility& s) {
        r.boolean("menu", s.menu);
        r.boolean("high_contrast", s.high_contrast);
        r.boolean("large_text", s.large_text);
        r.boolean("screen_reader", s.screen_reader);
    });
}

template <class Section, class ReadKeys>
std::optional<std::string> map_section(const toml::table& document, std::string_view name, Section& section,
                                       ReadKeys read_keys) {
    const auto* node = document.get(name);
    // An absent section is no fault; its settings keep their defaults.
    if (!node) return std::nullopt;
    const auto* table = node->as_table();
    if (!table) {
        const auto& where = node->source().begin;
        return fmt::format("invalid type for `{}`: found {}, expected a table at line {} column {}", name,
                           type_name(*node), where.line, where.column);
    }
    SectionReader reader(*table, name);
    read_keys(reader, section);
    // Keys read before the fault have already been written to `section`; map_config discards the
    // whole record in that case.
    return reader.error();
}

// The views point at the string literals in for_each_section, so they stay valid for the whole
// run.
struct KnownSection {
    std::string_view name;
    std::vector<std::string_view> keys;
};

std::vector<KnownSection> list_known_sections() {
    std::vector<KnownSection> sections;
    // Only there because for_each_section needs members to pass on; a lister writes nothing to it.
    Config unused;
    for_each_section(unused, [&](std::string_view name, auto& section, auto read_keys) {
        KnownSection known{name, {}};
        auto lister = SectionReader::lister(known.keys);
        read_keys(lister, section);
        // The lister points into known.keys, so the move has to come after read_keys has finished.
        sections.push_back(std::move(known));
    });
    return sections;
}

const std::vector<KnownSection>& known_sections() {
    // Built on the first call and then reused, since the sections and their keys are fixed in the
    // code.
    static const std::vector<KnownSection> sections = list_known_sections();
    return sections;
}

struct UnknownEntry {
    std::uint32_t line;
    std::string text;
};

UnknownEntry unknown_entry(std::string_view what, std::string_view name, const toml::node& node) {
    const auto line = node.source().begin.line;
    return {line, fmt::format("unknown {} `{}` at line {}", what, name, line)};
}

}  // namespace

std::vector<std::string> unknown_entries(const toml::table& document) {
    std::vector<UnknownEntry> found;
    for (const auto& [name, node] : document) {
        const auto& sections = known_sections();
        const std::string_view section_name = name.str();  // clang 14 cannot capture a structured binding
        const auto section = std::find_if(sections.begin(), sections.end(),
                                          [&](const KnownSection& known) { return known.name == section_name; });
        if (section == sections.end()) {
            // An unknown section is reported once, without its keys. A stray top-level value such
            // as `colour = 1` is called a key instead.
            found.push_back(unknown_entry(node.is_table() ? "section" : "key", name.str(), node));
            continue;
        }
        const auto* table = node.as_table();
        // A known section name that holds something other than a table is left to map_section,
        // which reports it as a wrong type.
        if (!table) continue;
        for (const auto& [key, value] : *table) {
            if (std::find(section->keys.begin(), section->keys.end(), key.str()) == section->keys.end())
                found.push_back(unknown_entry("key", fmt::format("{}.{}", name.str(), key.str()), value));
        }
    }
    // A toml::table iterates in key order, not file order, so the entries are put back in the
    // order of the file. Entries on the same line, as in an inline table, keep their key order.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.line < b.line; });
    std::vector<std::string> texts;
    texts.reserve(found.size());
    for (auto& entry : found) texts.push_back(std::move(entry.text));
    return texts;
}

std::variant<Config, ConfigError> map_config(const toml::table& document) {
    Config config;
    std::optional<std::string> error;
    const auto keep_first = [&](std::optional<std::string> e) {
        if (!error && e) error = std::move(e);
    };
    for_each_section(config, [&](std::string_view name, auto& section, auto read_keys) {
        keep_first(map_section(document, name, section, read_keys));
    });
    // One fault rejects the whole document; sections that were read correctly are not returned.
    if (error) return ConfigError{std::move(*error)};
    return config;
}

}  // namespace glimgate::config
