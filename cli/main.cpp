// kinetarium-cli: long runs without drawing, for scripts and parameter sweeps. It runs the same
// library as the window, so a run gives the same bits in both.

#include <csignal>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

#include "BuildInfo.h"
#include "cli/ArgumentChecks.h"
#include "cli/Commands.h"
#include "cli/FigureArguments.h"
#include "cli/HelpFormat.h"
#include "core/ThreadedAccelerations.h"

namespace {

// The commands in the order of the help, with their usage after the program's name.
const std::vector<std::pair<std::string, std::string>> CommandUsages = {
    {"show", "show FILE"},
    {"run", "run IN --law LAW --steps N -o OUT [OPTIONS]"},
    {"stats", "stats IN --law LAW --steps N [-o OUT] [OPTIONS]"},
    {"at", "at ARCHIVE --step N -o OUT"},
    {"verify", "verify ARCHIVE"},
    {"info", "info ARCHIVE"},
    {"export", "export FILE [-o OUT]"},
    {"import", "import IN -o OUT"},
    {"new", "new (OUT | -o OUT) [OPTIONS]"},
};

// A linear search over CommandUsages, so a command added there is known both here and in the help.
bool IsCommand(const std::string& name) {
    for (const auto& [command, usage] : CommandUsages)
        if (command == name) return true;
    return false;
}

// The line after a wrong use: the usage of the command that was given, or of the whole tool.
void PrintUsageHint(const HelpFormat& format, const std::string& command) {
    // For a known command the hint gives that command's usage and its --help. For anything else,
    // including an empty name or an option, it gives the whole tool's.
    const std::string help = IsCommand(command) ? "kinetarium-cli " + command + " --help" : "kinetarium-cli --help";
    std::fprintf(stderr, "usage: %s (%s for details)\n", format.Usage(IsCommand(command) ? command : "").c_str(),
                 help.c_str());
}

// Reached before CLI11 parses, so an unknown first word gets the list of commands instead of the
// library's own message.
int UnknownCommand(const HelpFormat& format, const std::string& name) {
    std::string commands;
    // Joins the names as a sentence, with ", " between them and " and " before the last: "show,
    // run, stats, at, verify, info, export, import and new".
    for (std::size_t i = 0; i < CommandUsages.size(); ++i)
        commands += (i == 0 ? "" : i + 1 == CommandUsages.size() ? " and " : ", ") + CommandUsages[i].first;
    std::fprintf(stderr, "kinetarium-cli: unknown command '%s'; the commands are %s\n", name.c_str(), commands.c_str());
    PrintUsageHint(format, "");
    return ExitUsage;
}

// Shown after the help; help2man makes it a section of the manual page.
std::string ExitStatusText() {
    // Each row is two spaces and the code, padded to seven characters, so the meaning starts in
    // column eight and the continuation lines, indented seven spaces, line up under it; code 2
    // becomes "  2    ".
    const auto row = [](int code, const char* meaning) {
        std::string text = "  " + std::to_string(code);
        text.resize(7, ' ');
        return text + meaning + "\n";
    };
    // The rows follow the order written here, not the order of their codes, and each code comes
    // from the constants the commands return.
    return "Exit status:\n" + row(ExitOk, "done") +
           row(ExitFileError,
               "a file could not be read or written, an imported JSON file is not valid, or\n"
               "       a timeline file is damaged (a bad header or CRC); no output file was\n"
               "       written or changed, except a file that had to be rewritten in place:\n"
               "       the message says what it holds") +
           row(ExitUsage,
               "wrong use: an unknown command, law or option, a missing step count or one\n"
               "       that is not a whole number, a number that cannot be read, a thread count\n"
               "       outside 1..4, an empty file name, two outputs in one place, an output\n"
               "       over IN, a configuration sent to a terminal, a step that the timeline\n"
               "       file does not hold") +
           row(ExitStepRefused,
               "the run stopped because a step would have made a value infinite or not a\n"
               "       number; OUT, or the table of stats, ends with the last good state") +
           row(ExitDiffers, "verify: a step of the timeline file differs from its replay") +
           row(ExitSignalBase + SIGHUP, "stopped by SIGHUP (its terminal closed); OUT, or the table of stats,\n"
                                        "       ends with the state reached") +
           row(ExitSignalBase + SIGINT, "stopped by SIGINT (Ctrl+C); OUT, or the table of stats, ends with the\n"
                                        "       state reached") +
           row(ExitBrokenPipe, "the reader of standard output, of the trajectory or of the table went away;\n"
                               "       OUT, or the table of stats, ends with the state reached") +
           row(ExitSignalBase + SIGTERM, "stopped by SIGTERM; OUT, or the table of stats, ends with the state\n"
                                         "       reached");
}

// The keys are the same as the IsMember list on --law, so any law that passes parsing is found
// here.
const std::map<std::string, LawKind> LawNames = {
    {"e", LawKind::EGravons},   {"p", LawKind::PGravons},       {"se", LawKind::SEGravons},
    {"sp", LawKind::SPGravons}, {"zero", LawKind::AcceleratZero},
};

// The options of a run, shared by run and stats: the input, the law, the steps, the overrides of
// the file's values, the progress bar and the threads.
class RunArguments {
public:
    // Registers the options on command and binds most of them straight into settings. The law and
    // the three overrides are held here until Read, which must be called after parsing.
    RunArguments(CLI::App& command, RunSettings& settings) : command_(command), settings_(settings) {
        command.add_option("IN", settings.input, "configuration to start from (.miv)")->required();
        command.add_option("--law", lawName_, "interaction law: e, p, se, sp or zero (no interaction); needed")
            ->required()
            ->option_text("LAW")
            ->check(CLI::IsMember({"e", "p", "se", "sp", "zero"}));
        // WholeNumber bounds the step count to 0 through the largest StepNumber.
        command.add_option("--steps", settings.steps, "number of steps, 0 or more, in decimal digits; needed")
            ->required()
            ->option_text("N")
            ->transform(WholeNumber(0, std::numeric_limits<StepNumber>::max()));
        // The overrides are kept as text, with their Option pointers, so that Read can tell an
        // option that was not given from one that was.
        dt_ = command.add_option("--dt", dtText_, "time differential instead of the file's")->option_text("X");
        annDistance_ = command.add_option("--ann-distance", annDistanceText_, "annihilation distance instead of the file's")
                           ->option_text("X");
        ann_ = command.add_option("--ann", annSwitch_, "annihilation on or off instead of the file's")
                   ->option_text("on|off")
                   ->check(CLI::IsMember({"on", "off"}));
        command.add_flag("-q,--quiet", settings.quiet, "no progress bar");
        // WholeNumber bounds the thread count to 1 through MaxStepThreads.
        command
            .add_option("--threads", settings.threads,
                        "threads sharing each step, 1 to 4 (default: the CPUs this process may use, at most 4)")
            ->option_text("N")
            ->transform(WholeNumber(1, MaxStepThreads));
    }

    // Added per command because run ties --every to --trajectory and stats does not; the returned
    // option lets the caller add that rule.
    CLI::Option* AddEvery(const std::string& description) {
        return command_.add_option("--every", settings_.every, description)
            ->option_text("K")
            ->transform(WholeNumber(1, std::numeric_limits<StepNumber>::max()));
    }

    // Fills in what the parsed options say beyond their own fields.
    void Read() {
        // at() cannot miss here, since parsing has already refused any law not in LawNames.
        settings_.law = LawNames.at(lawName_);
        // Only options that appeared change settings; otherwise settings keep what they held
        // before.
        if (dt_->count() > 0) settings_.dt = dtText_;
        if (annDistance_->count() > 0) settings_.annDistance = annDistanceText_;
        // IsMember allows only on and off, so anything other than "on" means off.
        if (ann_->count() > 0) settings_.annOn = annSwitch_ == "on";
    }

private:
    CLI::App& command_;
    RunSettings& settings_;
    std::string lawName_, annSwitch_, dtText_, annDistanceText_;
    CLI::Option* dt_ = nullptr;
    CLI::Option* annDistance_ = nullptr;
    CLI::Option* ann_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
    // A reader that goes away is seen as a failed write (EPIPE), so the tool can say so and keep what it has.
    std::signal(SIGPIPE, SIG_IGN);
    // The formatter gets every command's usage from CommandUsages, and the same object supplies
    // the usage hints printed after errors.
    const auto format = std::make_shared<HelpFormat>(
        std::map<std::string, std::string>(CommandUsages.begin(), CommandUsages.end()));
    // The first argument is taken as the command name, both for the early check and for the hints;
    // it may be empty or an option.
    const std::string commandName = argc > 1 ? argv[1] : "";
    // Words starting with '-' are left to CLI11, so --help and --version still reach it.
    if (!commandName.empty() && commandName.front() != '-' && !IsCommand(commandName))
        return UnknownCommand(*format, commandName);

    CLI::App app{"The Kinetarium batch tool: show, run, convert and create mivon configurations (.miv), and "
                 "restore, check and list the timelines of runs (.mivt).",
                 "kinetarium-cli"};
    app.formatter(format);
    // Exactly one command must be given; none, or more than one, is a parse error and ends in
    // ExitUsage.
    app.require_subcommand(1);
    // With fallthrough off, an option that a command does not know is an error, and it is not
    // handed on to the main app.
    app.fallthrough(false);
    app.set_help_flag("-h,--help", "Print this help and exit");
    app.set_version_flag("--version", std::string("kinetarium-cli (The Kinetarium) ") + KinetariumVersion,
                         "Print the version and exit");
    app.set_help_all_flag("--help-all", "Print the help of every command and exit");
    // Each command is added to the group, so that the help lists them under "Commands:".
    const auto addCommand = [&app](const std::string& name, const std::string& description) {
        CLI::App* command = app.add_subcommand(name, description);
        command->group("Commands");
        return command;
    };
    const auto addOutput = [](CLI::App* command, std::string& name, const std::string& description) {
        // Every -o refuses an empty name while parsing; each caller decides with required()
        // whether its command needs one.
        return command->add_option("-o,--output", name, description)->option_text("OUT")->check(NonEmptyName());
    };

    std::string showFile;
    CLI::App* show = addCommand("show", "Print a configuration as tab-separated text.");
    show->add_option("FILE", showFile, "configuration file (.miv)")->required();

    RunOptions run;
    CLI::App* runCommand = addCommand("run", "Run a configuration for a number of steps under one law and save the result.");
    RunArguments runArguments(*runCommand, run);
    addOutput(runCommand, run.output, "where to write the final configuration (.miv); - for standard output; needed")
        ->required();
    CLI::Option* trajectoryOption =
        runCommand
            ->add_option("--trajectory", run.trajectory,
                         "also write an extended-XYZ trajectory (.xyz) to this file, FIFO or device; - for standard output")
            ->option_text("FILE")
            ->check(NonEmptyName());
    // --every is refused unless --trajectory is given as well.
    runArguments.AddEvery("one trajectory frame every K steps (default 1); needs --trajectory")->needs(trajectoryOption);
    CLI::Option* archiveOption =
        runCommand
            ->add_option("--archive", run.archive,
                         "also write the run's timeline (.mivt: checkpoints and events, from which any step can be "
                         "restored exactly) to this file, FIFO or device; - for standard output")
            ->option_text("FILE")
            ->check(NonEmptyName());
    // The checkpoint spacing must be at least 1, and the option is refused without --archive.
    runCommand
        ->add_option("--archive-every", run.archiveEvery,
                     "one checkpoint in the timeline every K steps (default 1000); needs --archive")
        ->option_text("K")
        ->transform(WholeNumber(1, std::numeric_limits<StepNumber>::max()))
        ->needs(archiveOption);

    StatsOptions stats;
    CLI::App* statsCommand = addCommand(
        "stats", "Run as run does and write the observables of the start state and of every K-th step as CSV.");
    RunArguments statsArguments(*statsCommand, stats);
    statsArguments.AddEvery("one row every K steps (default 1)");
    // Not required, so stats runs with its default output when -o is left out.
    addOutput(statsCommand, stats.output, "CSV file, FIFO or device to write (default: - for standard output)");

    std::string atFile, atOutput;
    StepNumber atStep = 0;
    CLI::App* atCommand = addCommand("at", "Write the exact state at a step of a timeline file as a configuration.");
    atCommand->add_option("ARCHIVE", atFile, "timeline file (.mivt)")->required();
    atCommand->add_option("--step", atStep, "the step, within the steps the file holds; needed")
        ->required()
        ->option_text("N")
        ->transform(WholeNumber(0, std::numeric_limits<StepNumber>::max()));
    addOutput(atCommand, atOutput, "configuration file to write (.miv); - for standard output; needed")->required();

    std::string verifyFile;
    CLI::App* verifyCommand = addCommand(
        "verify", "Replay every stretch of a timeline file and compare it bit for bit with what the file holds.");
    verifyCommand->add_option("ARCHIVE", verifyFile, "timeline file (.mivt)")->required();

    std::string infoFile;
    CLI::App* infoCommand =
        addCommand("info", "List the steps, checkpoints, law and dt changes and annihilations of a timeline file.");
    infoCommand->add_option("ARCHIVE", infoFile, "timeline file (.mivt)")->required();

    // export writes to standard output unless -o names a file.
    std::string exportFile, exportOutput = StandardOutputName;
    CLI::App* exportCommand = addCommand("export", "Convert a configuration to JSON, losing no bit.");
    exportCommand->add_option("FILE", exportFile, "configuration file (.miv)")->required();
    addOutput(exportCommand, exportOutput, "JSON file to write (default: - for standard output)");

    std::string importFile, importOutput;
    CLI::App* importCommand = addCommand("import", "Convert JSON written by export back to a configuration.");
    importCommand->add_option("IN", importFile, "JSON file")->required();
    addOutput(importCommand, importOutput, "configuration file to write (.miv); - for standard output; needed")
        ->required();

    std::string newFile, newOutput;
    CLI::App* newCommand = addCommand("new", "Write a figure, by default the easy square (four mivons at rest).");
    // OUT is optional here, unlike the files of the other commands, because -o may name the file
    // instead; the two are checked against each other after parsing.
    CLI::Option* newFileOption =
        newCommand->add_option("OUT", newFile, "configuration file to write (.miv)")->check(NonEmptyName());
    CLI::Option* newOutputOption =
        addOutput(newCommand, newOutput, "the same as OUT: the configuration file to write; - for standard output");
    const FigureArguments newFigure(*newCommand);

    app.footer(ExitStatusText());

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // CLI11 raises --help, --help-all and --version as parse errors with exit code 0; app.exit
        // prints what was asked for and returns that code.
        if (error.get_exit_code() == 0) return app.exit(error);  // --help, --help-all, --version
        std::fprintf(stderr, "kinetarium-cli: %s\n", error.what());
        // The hint is based on argv[1], so "kinetarium-cli run --steps x" is followed by the usage
        // of run.
        PrintUsageHint(*format, commandName);
        return ExitUsage;
    }

    // A command that finds a wrong use itself says so and returns ExitUsage; the hint follows.
    const auto withHint = [&](int result) {
        // Only ExitUsage gets the hint; any other result, an error exit included, is passed on
        // unchanged.
        if (result == ExitUsage) PrintUsageHint(*format, commandName);
        return result;
    };
    // Reports a wrong use that main itself finds after parsing, in the same form as the commands'
    // messages.
    const auto wrongUse = [&](const std::string& problem) {
        std::fprintf(stderr, "kinetarium-cli: %s\n", problem.c_str());
        return withHint(ExitUsage);
    };
    // Only one command can have been parsed, so the first test that says parsed() decides.
    if (show->parsed()) return ShowCommand(showFile);
    if (runCommand->parsed()) {
        // Read fills in the law and the overrides from the parsed text before the command starts.
        runArguments.Read();
        return withHint(RunCommand(run));
    }
    if (statsCommand->parsed()) {
        statsArguments.Read();
        return withHint(StatsCommand(stats));
    }
    if (atCommand->parsed()) return withHint(AtCommand(atFile, atStep, atOutput));
    if (verifyCommand->parsed()) return withHint(VerifyCommand(verifyFile));
    if (infoCommand->parsed()) return withHint(InfoCommand(infoFile));
    if (exportCommand->parsed()) return withHint(ExportCommand(exportFile, exportOutput));
    if (importCommand->parsed()) return withHint(ImportCommand(importFile, importOutput));
    if (newCommand->parsed()) {
        // OUT and -o name the same file, so exactly one of them must be given: giving both or
        // neither is a wrong use.
        if (newFileOption->count() > 0 && newOutputOption->count() > 0)
            return wrongUse("name the file to write once: as OUT or with -o, not both");
        if (newFileOption->count() == 0 && newOutputOption->count() == 0)
            return wrongUse("name the file to write: new OUT or new -o OUT");
        FigureOptions figure;
        // Read fills figure and returns a description of the problem, or nothing when the figure
        // options are right.
        if (const auto problem = newFigure.Read(figure)) return wrongUse(*problem);
        // The file to write is whichever of OUT and -o was given.
        return withHint(NewCommand(newFileOption->count() > 0 ? newFile : newOutput, figure));
    }
    // Reached only if no command reports parsed(), and answered like any other wrong use.
    PrintUsageHint(*format, "");
    return ExitUsage;
}
