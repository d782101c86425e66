#pragma once

#include <map>
#include <string>

#include <CLI/CLI.hpp>

// The help of the batch tool as a manual page reads: "-h, --help", an option followed by the name
// of its value ("--steps N"), a usage line per command, the commands under "Commands:". What a
// value may be and whether it is needed is said in words and in the usage, not by type markers.
class HelpFormat : public CLI::Formatter {
public:
    // synopses: each command's usage after the program's name ("run IN --law LAW ...").
    explicit HelpFormat(std::map<std::string, std::string> synopses);

    // The usage line of a command, or of the whole tool when command is empty: what an error's
    // hint shows.
    std::string Usage(const std::string& command) const;

    std::string make_usage(const CLI::App* app, std::string name) const override;
    std::string make_option_name(const CLI::Option* option, bool isPositional) const override;
    std::string make_option_opts(const CLI::Option* option) const override;

private:
    std::map<std::string, std::string> synopses_;
};
