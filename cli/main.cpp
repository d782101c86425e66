// kinetarium-cli: long runs without drawing, for scripts and parameter sweeps. It runs the same
// library as the window, so a run gives the same bits in both.

#include <csignal>
#include <cstdio>
#include <limits>
#include <map>
#include <string>

#include <CLI/CLI.hpp>

#include "BuildInfo.h"
#include "cli/ArgumentChecks.h"
#include "cli/Commands.h"
#include "cli/FigureArguments.h"
#include "core/ThreadedAccelerations.h"

namespace {

const char* const UsageHint =
    "usage: kinetarium-cli show|run|stats|at|verify|info|export|import|new ARGS... (kinetarium-cli COMMAND --help "
    "for details)";

// Shown after the help; help2man makes it a section of the manual page.
std::string ExitStatusText() {
    const auto row = [](int code, const char* meaning) {
        std::string text = "  " + std::to_string(code);
        text.resize(7, ' ');
        return text + meaning + "\n";
    };
    return "Exit status:\n" + row(ExitOk, "done") +
           row(ExitFileError,
               "a file could not be read or written, an imported JSON file is not valid, or\n"
               "       a timeline file is damaged (a bad header or CRC); no output file was\n"
               "       written or changed") +
           row(ExitUsage,
               "wrong use: an unknown command, law or option, a missing step count or one\n"
               "       that is not a whole number, a number that cannot be read, a thread count\n"
               "       outside 1..4, an empty file name, a trajectory or archive over IN or OUT,\n"
               "       a step that the timeline file does not hold") +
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

const std::map<std::string, LawKind> LawNames = {
    {"e", LawKind::EGravons},   {"p", LawKind::PGravons},       {"se", LawKind::SEGravons},
    {"sp", LawKind::SPGravons}, {"zero", LawKind::AcceleratZero},
};

// The options of a run, shared by run and stats: the input, the law, the steps, the overrides of
// the file's values, the progress bar and the threads.
class RunArguments {
public:
    RunArguments(CLI::App& command, RunSettings& settings) : command_(command), settings_(settings) {
        command.add_option("IN", settings.input, "configuration to start from (.miv)")->required();
        command.add_option("--law", lawName_, "interaction law: e, p, se, sp or zero (no interaction)")
            ->required()
            ->check(CLI::IsMember({"e", "p", "se", "sp", "zero"}));
        command.add_option("--steps", settings.steps, "number of steps, 0 or more")
            ->required()
            ->check(WholeNumber(0, std::numeric_limits<StepNumber>::max()));
        dt_ = command.add_option("--dt", dtText_, "time differential instead of the file's");
        annDistance_ =
            command.add_option("--ann-distance", annDistanceText_, "annihilation distance instead of the file's");
        ann_ = command.add_option("--ann", annSwitch_, "annihilation on or off instead of the file's")
                   ->check(CLI::IsMember({"on", "off"}));
        command.add_flag("-q,--quiet", settings.quiet, "no progress bar");
        command
            .add_option("--threads", settings.threads,
                        "threads sharing each step, 1 to 4 (default: the CPUs this process may use, at most 4)")
            ->check(WholeNumber(1, MaxStepThreads));
    }

    CLI::Option* AddEvery(const std::string& description) {
        return command_.add_option("--every", settings_.every, description)
            ->check(WholeNumber(1, std::numeric_limits<StepNumber>::max()));
    }

    // Fills in what the parsed options say beyond their own fields.
    void Read() {
        settings_.law = LawNames.at(lawName_);
        if (dt_->count() > 0) settings_.dt = dtText_;
        if (annDistance_->count() > 0) settings_.annDistance = annDistanceText_;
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
    CLI::App app{"The Kinetarium batch tool: show, run, convert and create mivon configurations (.miv), and "
                 "restore, check and list the timelines of runs (.mivt).",
                 "kinetarium-cli"};
    app.require_subcommand(1);
    app.fallthrough(false);
    app.set_version_flag("--version", std::string("kinetarium-cli (The Kinetarium) ") + KinetariumVersion,
                         "Print the version and exit");
    app.set_help_all_flag("--help-all", "Print the help of every command and exit");

    std::string showFile;
    CLI::App* show = app.add_subcommand("show", "Print a configuration as tab-separated text.");
    show->add_option("FILE", showFile, "configuration file (.miv)")->required();

    RunOptions run;
    CLI::App* runCommand = app.add_subcommand(
        "run", "Run a configuration for a number of steps under one law and save the result.");
    RunArguments runArguments(*runCommand, run);
    runCommand->add_option("-o,--output", run.output, "where to write the final configuration (.miv)")
        ->required()
        ->check(NonEmptyName());
    CLI::Option* trajectoryOption =
        runCommand
            ->add_option("--trajectory", run.trajectory,
                         "also write an extended-XYZ trajectory (.xyz) to this file, FIFO or device; - for standard output")
            ->check(NonEmptyName());
    runArguments.AddEvery("one trajectory frame every K steps (default 1)")->needs(trajectoryOption);
    CLI::Option* archiveOption =
        runCommand
            ->add_option("--archive", run.archive,
                         "also write the run's timeline (.mivt: checkpoints and events, from which any step can be "
                         "restored exactly) to this file, FIFO or device; - for standard output")
            ->check(NonEmptyName());
    runCommand
        ->add_option("--archive-every", run.archiveEvery, "one checkpoint in the timeline every K steps (default 1000)")
        ->check(WholeNumber(1, std::numeric_limits<StepNumber>::max()))
        ->needs(archiveOption);

    StatsOptions stats;
    CLI::App* statsCommand = app.add_subcommand(
        "stats", "Run as run does and write the observables of the start state and of every K-th step as CSV.");
    RunArguments statsArguments(*statsCommand, stats);
    statsArguments.AddEvery("one row every K steps (default 1)");
    statsCommand
        ->add_option("-o,--output", stats.output,
                     "CSV file, FIFO or device to write (default: standard output)")
        ->check(NonEmptyName());

    std::string atFile, atOutput;
    StepNumber atStep = 0;
    CLI::App* atCommand =
        app.add_subcommand("at", "Write the exact state at a step of a timeline file as a configuration.");
    atCommand->add_option("ARCHIVE", atFile, "timeline file (.mivt)")->required();
    atCommand->add_option("--step", atStep, "the step, within the steps the file holds")
        ->required()
        ->check(WholeNumber(0, std::numeric_limits<StepNumber>::max()));
    atCommand->add_option("-o,--output", atOutput, "configuration file to write (.miv)")
        ->required()
        ->check(NonEmptyName());

    std::string verifyFile;
    CLI::App* verifyCommand = app.add_subcommand(
        "verify", "Replay every stretch of a timeline file and compare it bit for bit with what the file holds.");
    verifyCommand->add_option("ARCHIVE", verifyFile, "timeline file (.mivt)")->required();

    std::string infoFile;
    CLI::App* infoCommand = app.add_subcommand(
        "info", "List the steps, checkpoints, law and dt changes and annihilations of a timeline file.");
    infoCommand->add_option("ARCHIVE", infoFile, "timeline file (.mivt)")->required();

    std::string exportFile, exportOutput;
    CLI::App* exportCommand = app.add_subcommand("export", "Convert a configuration to JSON, losing no bit.");
    exportCommand->add_option("FILE", exportFile, "configuration file (.miv)")->required();
    exportCommand->add_option("-o,--output", exportOutput, "JSON file to write (default: standard output)")
        ->check(NonEmptyName());

    std::string importFile, importOutput;
    CLI::App* importCommand = app.add_subcommand("import", "Convert JSON written by export back to a configuration.");
    importCommand->add_option("IN", importFile, "JSON file")->required();
    importCommand->add_option("-o,--output", importOutput, "configuration file to write (.miv)")
        ->required()
        ->check(NonEmptyName());

    std::string newFile;
    CLI::App* newCommand =
        app.add_subcommand("new", "Write a figure, by default the easy square (four mivons at rest).");
    newCommand->add_option("OUT", newFile, "configuration file to write (.miv)")->required()->check(NonEmptyName());
    const FigureArguments newFigure(*newCommand);

    app.footer(ExitStatusText());

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        if (error.get_exit_code() == 0) return app.exit(error);  // --help, --help-all, --version
        std::fprintf(stderr, "kinetarium-cli: %s\n%s\n", error.what(), UsageHint);
        return ExitUsage;
    }

    // A command that finds a wrong use itself says so and returns ExitUsage; the hint follows.
    const auto withHint = [](int result) {
        if (result == ExitUsage) std::fprintf(stderr, "%s\n", UsageHint);
        return result;
    };
    if (show->parsed()) return ShowCommand(showFile);
    if (runCommand->parsed()) {
        runArguments.Read();
        return withHint(RunCommand(run));
    }
    if (statsCommand->parsed()) {
        statsArguments.Read();
        return withHint(StatsCommand(stats));
    }
    if (atCommand->parsed()) return withHint(AtCommand(atFile, atStep, atOutput));
    if (verifyCommand->parsed()) return VerifyCommand(verifyFile);
    if (infoCommand->parsed()) return InfoCommand(infoFile);
    if (exportCommand->parsed()) return withHint(ExportCommand(exportFile, exportOutput));
    if (importCommand->parsed()) return withHint(ImportCommand(importFile, importOutput));
    if (newCommand->parsed()) {
        FigureOptions figure;
        if (const auto problem = newFigure.Read(figure)) {
            std::fprintf(stderr, "kinetarium-cli: %s\n%s\n", problem->c_str(), UsageHint);
            return ExitUsage;
        }
        return withHint(NewCommand(newFile, figure));
    }
    std::fprintf(stderr, "%s\n", UsageHint);
    return ExitUsage;
}
