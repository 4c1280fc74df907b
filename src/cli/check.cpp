/*
 * Examines an installation and returns the findings as text lines with a count of problems.
 * check_installation inspects the configuration once and then runs the checks in a fixed order,
 * which is also the order of the sections in the result. The checks write to one shared Report: a
 * section line first, then indented details. Only problem lines raise the count that the closing
 * line is made from. Several checks look at the machine itself, such as its files, accounts, fonts
 * and display, so the result depends on the account and environment of the run.
 */
#include "cli/check.hpp"

#include "cli/colour_names.hpp"
#include "config/inspect.hpp"
#include "discovery/screen_reader.hpp"
#include "discovery/sessions.hpp"
#include "discovery/users.hpp"
#include "monitors/display_monitors.hpp"
#include <textutil/os_error.hpp>
#include <textutil/text.hpp>
#include <theme/palette.hpp>

#include <fmt/format.h>
#include <fontconfig/fontconfig.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtk/gtk.h>
#include <gtkmm/init.h>
#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <optional>

namespace glimgate::cli {

namespace {

namespace fs = std::filesystem;

// Gathers lines in the order they are added. A section starts at the margin and the other kinds
// are indented below it; a note draws attention to something without counting as a problem.
class Report {
public:
    void section(std::string text) { report_.lines.push_back(std::move(text)); }
    void info(std::string text) { report_.lines.push_back("  " + std::move(text)); }
    void note(std::string text) { report_.lines.push_back("  note: " + std::move(text)); }
    void problem(std::string text) {
        report_.lines.push_back("  problem: " + std::move(text));
        ++report_.problems;
    }
    // Callable on an rvalue only, because it moves the collected lines out and leaves the Report
    // spent. The closing line reads "no problems found" for 0, "1 problem found" for 1 and "3
    // problems found" for 3.
    CheckReport finish() && {
        report_.lines.push_back(report_.problems == 0 ? "no problems found"
                                                      : fmt::format("{} problem{} found", report_.problems,
                                                                    report_.problems == 1 ? "" : "s"));
        return std::move(report_);
    }

private:
    CheckReport report_;
};

// Meant for display: the words are not quoted, so {"sh", "-c", "a b"} reads as sh -c a b.
std::string joined(const std::vector<std::string>& words) { return fmt::format("{}", fmt::join(words, " ")); }

std::string in_quotes(std::string_view text) { return fmt::format("\"{}\"", text); }

// source.rule tells how the path was chosen, and the report lists the places that were passed over
// before it. A missing or unreadable file ends this section, but the other checks still run on the
// settings in the inspection.
void check_configuration(Report& report, const config::ConfigInspection& found) {
    report.section(fmt::format("configuration: {} ({})", found.source.path.string(), found.source.rule));
    if (found.source.rule == "system file") report.info("looked at: GLIMGATE_CONFIG (unset), then this file");
    if (found.source.rule == "per-user file")
        report.info("looked at: GLIMGATE_CONFIG (unset), /etc/greetd/glimgate.toml (absent), then this file");
    if (!found.present) {
        // A missing file is a problem only when the variable names it; at the system or per-user
        // path, having no file is a normal setup.
        if (found.source.rule == "GLIMGATE_CONFIG")
            report.problem(
                "GLIMGATE_CONFIG names a file that does not exist; "
                "the greeter runs with the defaults");
        else report.info("no configuration file: the greeter runs with the defaults");
        return;
    }
    if (found.read_problem) {
        report.problem(fmt::format("the file {}; the greeter runs with the defaults", *found.read_problem));
        return;
    }
    // There is no return after a parse error, so any unknown entries the inspection collected are
    // still listed.
    if (found.parse_error) report.problem(fmt::format("{}; the greeter runs with the defaults", *found.parse_error));
    for (const auto& entry : found.unknown) report.problem(entry + " (ignored by the greeter)");
}

// Lists the directories and sessions first, then what is left out, and last which session is
// preselected. default_chosen says whether the configuration sets sessions.default, which decides
// between a problem and a note when nothing matches.
void check_sessions(Report& report, const config::Sessions& settings, bool default_chosen,
                    const std::vector<discovery::Session>& sessions) {
    report.section(fmt::format("sessions: {} offered", sessions.size()));
    const auto list_dirs = [&](const std::vector<std::string>& dirs, std::string_view kind) {
        for (const auto& dir : dirs) {
            // With an error_code, is_directory returns false instead of throwing, so a directory
            // that cannot be examined is shown as missing too.
            std::error_code error;
            report.info(
                fmt::format("{} entries from {}{}", kind, dir, fs::is_directory(dir, error) ? "" : " (missing)"));
        }
    };
    list_dirs(settings.wayland_dirs, "wayland");
    list_dirs(settings.xsessions_dirs, "x11");
    for (const auto& session : sessions) {
        const auto start = discovery::session_start_request(session);
        report.info(fmt::format("{} [{}, {}]: {}", session.name, session.id, discovery::to_string(session.kind),
                                joined(start.cmd)));
    }
    for (const auto& entry : settings.environment) {
        if (!discovery::environment_entry_valid(entry))
            report.problem(
                fmt::format("sessions.environment entry {} is not NAME=value: it is left out", in_quotes(entry)));
    }
    // Bad entries were reported one by one above; the usable ones share a single line, which is
    // left out when there are none.
    if (const auto usable = discovery::usable_session_environment(settings); !usable.empty())
        report.info(fmt::format("every session also gets: {}", joined(usable)));
    if (!discovery::x11_starter_found(settings)) {
        // The X11 entries are counted by scanning their directories again. Without any, the
        // missing starter hides nothing and is not mentioned; directories with 2 and 1 entries
        // give "3 X11 sessions are not offered".
        std::size_t hidden = 0;
        for (const auto& dir : settings.xsessions_dirs)
            hidden += discovery::scan_session_dir(dir, discovery::SessionKind::X11).size();
        if (hidden > 0) {
            report.problem(fmt::format(
                "{} X11 session{} not offered: the X11 starter `{}` is not installed (sessions.x11_starter = {}; "
                "startx comes with the package xinit)",
                hidden, hidden == 1 ? " is" : "s are", settings.x11_starter.front(),
                in_quotes(joined(settings.x11_starter))));
        }
    }
    // This return also guards the code below, which takes sessions.front() as the fallback and
    // needs at least one session.
    if (sessions.empty()) {
        report.problem("no session found: nobody can log in");
        return;
    }
    if (settings.command_entry)
        report.info(
            "the session list ends with \"Command\u2026\": a command typed there starts the session as the "
            "account that logged in (sessions.command_entry)");
    // The result is an index into the same list, so sessions must be the vector that was searched.
    if (const auto chosen = discovery::find_session(sessions, settings.default_id)) {
        report.info(fmt::format("preselected: {} (sessions.default)", sessions[*chosen].id));
        return;
    }
    const auto text = fmt::format("sessions.default = {} matches no session; the first one, {}, is preselected",
                                  in_quotes(settings.default_id), sessions.front().id);
    // The built-in default names a session most machines lack; only an administrator's choice is a mistake.
    // Writing the built-in value out, as the example configuration does, is no choice of a session.
    if (default_chosen && settings.default_id != config::Sessions{}.default_id) report.problem(text);
    else report.note(text);
}

void check_accounts(Report& report, const config::User& user) {
    const auto users = discovery::discover_users(user);
    if (users.empty()) {
        report.section("accounts: the user name is typed at the login screen");
        return;
    }
    std::vector<std::string> names;
    names.reserve(users.size());
    for (const auto& entry : users) names.push_back(entry.name);
    report.section(fmt::format("accounts: {}", fmt::join(names, ", ")));
    if (user.other)
        report.info(
            "the account list ends with \"Other\u2026\", where a name that is not listed is typed (user.other)");
    // The uid 0 alone does not settle it, since root has it as well. The passwd lookup tells root,
    // who has an entry, from a single listed name that has none.
    if (users.size() == 1 && users.front().uid == 0 && ::getpwnam(users.front().name.c_str()) == nullptr)
        report.problem(fmt::format("user.name = {} is not an account on this machine", in_quotes(users.front().name)));
}

// Decodes the image in full rather than just testing that the file exists, so a damaged or
// unsupported file is reported along with the loader's own message.
void check_wallpaper(Report& report, const config::Background& background) {
    if (background.mode != config::BackgroundMode::Image) {
        report.section("wallpaper: none (background.mode = \"color\")");
        return;
    }
    report.section(fmt::format("wallpaper: {}", background.path));
    if (background.path.empty()) {
        report.problem("background.mode = \"image\" but background.path is empty: the plain colour is shown");
        return;
    }
    // GdkPixbuf sets the error exactly when it returns null, so error->message may be read only
    // past the success branch. The caller owns whichever of the two comes back and has to release
    // it.
    GError* error = nullptr;
    GdkPixbuf* image = gdk_pixbuf_new_from_file(background.path.c_str(), &error);
    if (image) {
        report.info(fmt::format("{} x {} pixels", gdk_pixbuf_get_width(image), gdk_pixbuf_get_height(image)));
        g_object_unref(image);
        return;
    }
    report.problem(fmt::format("the wallpaper cannot be loaded ({}): the plain colour is shown", error->message));
    g_error_free(error);
}

// The family fontconfig actually picks for `family`.
std::string matched_family(const std::string& family) {
    std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(FcNameParse(reinterpret_cast<const FcChar8*>("")),
                                                                    FcPatternDestroy);
    // The family is added as a plain value instead of being parsed as a font name, where "-"
    // introduces a size and ":" a property.
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // Both substitutions have to come before the match: the first applies the configured aliases
    // and rules, the second fills in what is still unset. A null configuration means the current
    // one.
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> match(FcFontMatch(nullptr, pattern.get(), &result),
                                                                  FcPatternDestroy);
    FcChar8* name = nullptr;
    // The name points into the match, so it is copied into the returned string before the match is
    // destroyed. An empty result means that no family was found.
    if (!match || FcPatternGetString(match.get(), FC_FAMILY, 0, &name) != FcResultMatch) return {};
    return reinterpret_cast<const char*>(name);
}

void check_font(Report& report, const config::Font& font) {
    if (font.family.empty()) {
        report.section("font: GTK's default (font.family is empty)");
        return;
    }
    report.section(fmt::format("font: {}", font.family));
    const auto used = matched_family(font.family);
    // Fontconfig answers with the closest font it has, so a different family name is the sign that
    // the wanted one is absent. Case is ignored, as fontconfig does: "noto sans" and "Noto Sans"
    // are the same family.
    if (::strcasecmp(used.c_str(), font.family.c_str()) != 0) {
        report.note(
            fmt::format("{} is not installed; the login screen uses {} instead (install the font, or set "
                        "font.family to an installed one; fc-list : family lists them)",
                        in_quotes(font.family), used.empty() ? std::string("GTK's default") : in_quotes(used)));
    }
}

void collect_css_error(GtkCssProvider*, GtkCssSection* section, const GError* error, gpointer data) {
    const auto* start = gtk_css_section_get_start_location(section);
    static_cast<std::vector<std::string>*>(data)->push_back(
        fmt::format("line {} column {}: {}", start->lines + 1, start->line_chars + 1, error->message));
}

std::vector<std::string> palette_colour_names() {
    std::vector<std::string> names;
    for (const auto& [name, value] : theme::color_table(theme::builtin_palette())) names.push_back(name);
    return names;
}

// What a user stylesheet may refer to: the palette's names and those of GTK's own theme.
ColourNames known_colour_names() {
    const auto palette = palette_colour_names();
    ColourNames known(palette.begin(), palette.end());
    GBytes* gtk_theme = g_resources_lookup_data("/org/gtk/libgtk/theme/Default/Default-light.css",
                                                G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    // Without the resource the palette names stand alone, so a use of one of GTK's own colours
    // would then be listed as undefined.
    if (gtk_theme == nullptr) return known;
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(gtk_theme, &size));
    known.merge(defined_colour_names(std::string_view(data, size)));
    // Released only after the scan, because the string_view reads directly from these bytes.
    g_bytes_unref(gtk_theme);
    return known;
}

// Works in two passes: GTK's parser finds the syntax errors, then the text is searched for colour
// names that nobody defines. The path has to stay the same as the one apply_login_theme loads, or
// the check would describe another file.
void check_stylesheet(Report& report) {
    const fs::path path = config::user_config_dir() / "glimgate" / "style.css";
    report.section(fmt::format("stylesheet: {}", path.string()));
    const auto problem = config::text_file_problem(path);
    // The wording itself is compared, so changing this text in config::text_file_problem would
    // turn a missing stylesheet, which is fine, into a problem.
    if (problem == "does not exist") {
        report.info("none (optional)");
        return;
    }
    if (problem) {
        report.problem(fmt::format("the stylesheet {}; it is not used", *problem));
        return;
    }
    std::vector<std::string> errors;
    GtkCssProvider* provider = gtk_css_provider_new();
    // Connected before loading, since the errors are emitted while the file is parsed. The handler
    // writes to a local vector, which outlives the provider released below.
    g_signal_connect(provider, "parsing-error", G_CALLBACK(collect_css_error), &errors);
    gtk_css_provider_load_from_path(provider, path.c_str());
    g_object_unref(provider);
    for (const auto& error : errors) report.problem("CSS " + error);
    // An unknown @name is valid syntax and fails only when a style is computed, so the parser does
    // not report it and the text is searched separately.
    const auto text = textutil::read_utf8_file(path);
    if (!text) return;
    for (const auto& use : undefined_colour_uses(*text, known_colour_names()))
        report.problem(
            fmt::format("CSS line {}: no colour is named @{}; the property is left unset (the palette "
                        "names are @{})",
                        use.line, use.name, fmt::join(palette_colour_names(), ", @")));
}

void check_power(Report& report, const config::Power& power) {
    if (power.actions.empty()) {
        report.section("power buttons: none");
        return;
    }
    std::vector<std::string> words;
    for (const auto action : power.actions) words.emplace_back(config::power_action_word(action));
    report.section(fmt::format("power buttons: {}", fmt::join(words, ", ")));
    // Just the configured actions are listed; logind is not asked here, so the condition is
    // spelled out.
    report.info("each is shown when logind allows it without a password (CanSuspend, CanReboot, CanPowerOff)");
}

// Goes from existence to file type, owner and access. The first two end the check when they fail,
// since the later questions make sense only for a real folder.
void check_remembered_choices(Report& report, const config::Remember& remember) {
    if (!remember.enabled) {
        report.section("remembered choices: off");
        return;
    }
    report.section(fmt::format("remembered choices: {}", remember.directory));
    struct stat info {};
    // lstat looks at the path itself, so a symbolic link to a folder fails the S_ISDIR test below
    // instead of passing as its target.
    if (::lstat(remember.directory.c_str(), &info) != 0) {
        report.problem(
            fmt::format("{}: nothing is remembered; make the folder, owned by the greeter's account "
                        "with mode 0700",
                        textutil::os_error_text(errno)));
        return;
    }
    if (!S_ISDIR(info.st_mode)) {
        report.problem("not a folder (a symbolic link is not followed): nothing is remembered");
        return;
    }
    // Returns a copy because getpwuid may reuse its storage on the next call, and two names can be
    // needed at once. A uid without an account is shown as its number.
    const auto account_name = [](uid_t uid) {
        const struct passwd* account = ::getpwuid(uid);
        return account ? std::string(account->pw_name) : std::to_string(uid);
    };
    const std::string owner = account_name(info.st_uid);
    // The mask drops the file type bits: a folder with st_mode 040700 is printed as 0700.
    report.info(
        fmt::format("owned by {}, mode {:04o}; the greeter's account must own it", owner, info.st_mode & 07777));
    // The greeter keeps its choices only in a folder of its own account that it may write to.
    if (info.st_uid != ::geteuid()) {
        // Ownership is judged for the account running the check, so the verdict holds for the
        // greeter when both run as the same account. The message names that account for this
        // reason.
        const std::string checker = account_name(::geteuid());
        report.problem(
            fmt::format("owned by {}, not by {}, the account running this check: the greeter running as {} "
                        "remembers nothing; give the folder to the greeter's account, mode 0700",
                        owner, checker, checker));
    } else if (::access(remember.directory.c_str(), W_OK | X_OK) != 0) {
        // The owner is right but the permissions are not, for example mode 0500, which lacks the
        // write bit. errno still holds the reason from access.
        report.problem(
            fmt::format("{}: nothing is remembered; the folder needs mode 0700", textutil::os_error_text(errno)));
    }
    // Tested apart from the owner and access results, so it can follow either: 0750 & 077 leaves
    // 050 and gives the note, 0700 leaves 0.
    if ((info.st_mode & 077) != 0) report.note("other accounts can look into it: mode 0700 keeps it private");
}

void check_accessibility(Report& report, const config::Accessibility& accessibility) {
    std::vector<std::string> preset;
    if (accessibility.high_contrast) preset.emplace_back("high contrast");
    if (accessibility.large_text) preset.emplace_back("large text");
    if (accessibility.screen_reader) preset.emplace_back("screen reader");
    report.section(fmt::format("accessibility: menu {}; on from the start: {}", accessibility.menu ? "shown" : "hidden",
                               preset.empty() ? std::string("nothing") : fmt::format("{}", fmt::join(preset, ", "))));
    const auto screen_reader = discovery::find_screen_reader();
    if (screen_reader) {
        report.info(fmt::format("screen reader: {} (Super+Alt+S turns it on and off)", *screen_reader));
        return;
    }
    const std::string missing =
        fmt::format("screen reader: {} is not installed; none is offered", discovery::screen_reader_program);
    // A missing screen reader is a problem only when the configuration turns it on from the start;
    // otherwise it is plain information.
    if (accessibility.screen_reader) report.problem(missing + " (accessibility.screen_reader = true)");
    else report.info(missing);
}

// The monitors the greeter would see, when a display can be opened from here.
std::optional<std::vector<std::string>> connected_outputs() {
    // Unlike gtk_init, this returns false when no display can be opened instead of ending the
    // program. No value therefore means no display, while an empty list means a display without
    // monitors, and check_monitors words the two differently.
    if (!gtk_init_check()) return std::nullopt;
    Gtk::init_gtkmm_internals();  // no Gtk::Application here to wrap GDK's objects
    std::vector<std::string> names;
    for (const auto& monitor : display_monitors(Gdk::Display::get_default())) names.push_back(connector_of(monitor));
    return names;
}

void check_monitors(Report& report, const config::Monitors& monitors) {
    report.section(fmt::format(
        "monitors: card on {}; other outputs {}",
        monitors.card_output.empty() ? std::string("the compositor's choice") : in_quotes(monitors.card_output),
        !monitors.cover_others     ? "left to the compositor"
        : monitors.clock_on_others ? "covered, with the clock"
                                   : "covered"));
    // Without a named output there is nothing to compare, so no display is opened.
    if (monitors.card_output.empty()) return;
    const auto connected = connected_outputs();
    if (!connected) {
        report.note(fmt::format("no display here to look for output {}", in_quotes(monitors.card_output)));
        return;
    }
    // The connector name has to match exactly, including case: "dp-1" does not find "DP-1".
    if (std::find(connected->begin(), connected->end(), monitors.card_output) != connected->end()) return;
    report.problem(fmt::format(
        "monitors.card_output = {} matches no connected output (connected: {}); the card goes where the compositor "
        "puts it",
        in_quotes(monitors.card_output),
        connected->empty() ? std::string("none") : fmt::format("{}", fmt::join(*connected, ", "))));
}

// The greeter cannot switch the keyboard layout: the compositor it runs in sets it, cage from
// these variables, so a check run with the compositor's environment sees what it will get.
void check_keyboard_layout(Report& report) {
    // An unset variable and one set to nothing both come back empty and are treated alike.
    const auto variable = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value != nullptr ? value : "");
    };
    const std::string layout = variable("XKB_DEFAULT_LAYOUT");
    if (layout.empty()) {
        report.section("keyboard layout: the compositor's (XKB_DEFAULT_LAYOUT is not set here)");
        report.info("cage takes XKB_DEFAULT_LAYOUT from its environment; sway its `input` configuration");
        return;
    }
    // Variant and options are added only when set: layout "de" with variant "nodeadkeys" reads
    // "de, variant nodeadkeys".
    std::string text = layout;
    if (const auto variant = variable("XKB_DEFAULT_VARIANT"); !variant.empty()) text += ", variant " + variant;
    if (const auto options = variable("XKB_DEFAULT_OPTIONS"); !options.empty()) text += ", options " + options;
    report.section(fmt::format("keyboard layout: {} (XKB_DEFAULT_LAYOUT)", text));
}

}  // namespace

// config refers into inspection, which has to live until the last check is done. The accounts,
// sessions and files are looked up afresh on each run, with nothing kept between calls.
CheckReport check_installation() {
    Report report;
    const auto inspection = config::inspect_config(config::resolve_config_source());
    const auto& config = inspection.config;
    check_configuration(report, inspection);
    check_sessions(report, config.sessions, inspection.sets_default_session,
                   discovery::discover_sessions(config.sessions));
    check_accounts(report, config.user);
    check_wallpaper(report, config.background);
    check_font(report, config.font);
    check_stylesheet(report);
    check_power(report, config.power);
    check_remembered_choices(report, config.remember);
    check_monitors(report, config.monitors);
    check_accessibility(report, config.accessibility);
    check_keyboard_layout(report);
    return std::move(report).finish();
}

}  // namespace glimgate::cli
