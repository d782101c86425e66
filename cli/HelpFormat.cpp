/*
 * Formats the tool's help as a manual page does: the usage lines come from a fixed map of
 * per-command synopses instead of the parsed options. Option names are joined with ", " and
 * followed only by the name of their value. A command's help shows its own usage line, while the
 * whole tool's help lists every command's line in help order.
 */
#include "cli/HelpFormat.h"

namespace {

constexpr const char* Program = "kinetarium-cli";

}  // namespace

HelpFormat::HelpFormat(std::map<std::string, std::string> synopses) : synopses_(std::move(synopses)) {
    label("Positionals", "Arguments");
    column_width(28);
}

std::string HelpFormat::Usage(const std::string& command) const {
    const auto found = synopses_.find(command);
    // An unknown or empty command name falls back to the generic line.
    if (found == synopses_.end()) return std::string(Program) + " COMMAND ARGUMENTS...";
    return std::string(Program) + " " + found->second;
}

std::string HelpFormat::make_usage(const CLI::App* app, std::string) const {
    // A command has a parent, so it gets its single synopsis.
    if (app->get_parent() != nullptr) return "Usage: " + Usage(app->get_name()) + "\n";
    // The whole tool: every command's usage, in the order of its help.
    std::string text;
    for (const CLI::App* command : app->get_subcommands({}))
        text += (text.empty() ? "Usage: " : "  or:  ") + Usage(command->get_name()) + "\n";
    return text + "  or:  " + Program + " --help | --help-all | --version\n";
}

std::string HelpFormat::make_option_name(const CLI::Option* option, bool isPositional) const {
    if (isPositional) return option->get_name(true, false);
    std::string names = option->get_name(false, true);
    // The search restarts two places on, past the inserted space, so "-h,--help" becomes "-h,
    // --help".
    for (std::size_t comma = names.find(','); comma != std::string::npos; comma = names.find(',', comma + 2))
        names.replace(comma, 1, ", ");
    return names;
}

std::string HelpFormat::make_option_opts(const CLI::Option* option) const {
    // Without a value name nothing is added, so flags show only their names.
    return option->get_option_text().empty() ? std::string() : " " + option->get_option_text();
}
