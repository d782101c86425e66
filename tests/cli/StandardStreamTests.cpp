// Standard output and the other descriptors, under every name a shell gives them, for every output
// of every command: written to as they were opened, never replaced, never shared by two outputs,
// never the input; binary records stay off terminals.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <functional>
#include <optional>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "CliHarness.h"

using namespace clitest;

namespace {

// A command that writes one output, named by "OUT"; "@x" stands for the path of x in the folder.
struct WritingCommand {
    // Used as the printed parameter and, with the stdout spelling appended, as the instantiated
    // test's name, so it must be unique among WritingCommands.
    const char* name;
    std::vector<std::string> args;
};

void PrintTo(const WritingCommand& c, std::ostream* os) { *os << c.name; }

// Every entry names its one output "OUT". RunTrajectory sends its result to @out.miv so that only
// the trajectory takes OUT, and Import reads the in.json that PrepareInputs makes.
const WritingCommand WritingCommands[] = {
    {"RunResult", {"run", "@in.miv", "--law", "p", "--steps", "30", "-o", "OUT", "--quiet"}},
    {"RunTrajectory",
     {"run", "@in.miv", "--law", "p", "--steps", "30", "-o", "@out.miv", "--trajectory", "OUT", "--every", "7", "--quiet"}},
    {"StatsTable", {"stats", "@in.miv", "--law", "se", "--steps", "30", "--every", "3", "-o", "OUT", "--quiet"}},
    {"Export", {"export", "@in.miv", "-o", "OUT"}},
    {"Import", {"import", "@in.json", "-o", "OUT"}},
    {"New", {"new", "--figure", "ring", "--count", "7", "-o", "OUT"}},
};

// Only whole arguments equal to "OUT" are replaced, after Expand has turned "@x" into folder
// paths; no entry uses OUT inside a longer argument.
std::vector<std::string> WithOutput(const WritingCommand& command, const std::string& output, const TempFolder& f) {
    std::vector<std::string> args = Expand(command.args, f);
    for (std::string& arg : args)
        if (arg == "OUT") arg = output;
    return args;
}

void PrepareInputs(const TempFolder& f) {
    ThreeMivons().Save(f.Path("in.miv"));
    // in.json comes from the tool's own export of the record, so Import is fed exactly what export
    // writes.
    ASSERT_EQ(RunCli({"export", f.Path("in.miv").string(), "-o", f.Path("in.json").string()}, f).exitCode, 0);
}

// The bytes a command writes into a file of its own: what every other name must get too.
std::string WrittenToAFile(const WritingCommand& command, const TempFolder& f) {
    // The reference file is deleted again, and RunTrajectory's out.miv with it, so a folder
    // listing taken after this call holds only the prepared inputs.
    const Outcome outcome = RunCli(WithOutput(command, f.Path("reference").string(), f), f);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    const std::string bytes = ReadFile(f.Path("reference"));
    fs::remove(f.Path("reference"));
    fs::remove(f.Path("out.miv"));
    return bytes;
}

// A file that the tool's standard output is appended to, as `>> log.txt` does.
class AppendedLog {
public:
    // The earlier text is written before the descriptor opens, and O_APPEND then puts every write
    // of the tool after it. The inode is taken last, from the file the descriptor now holds.
    AppendedLog(const fs::path& path, const std::string& earlier) : path_(path) {
        WriteFile(path, earlier);
        fd_ = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (fd_ < 0) throw std::runtime_error("cannot open " + path.string());
        inode_ = Inode();
    }
    ~AppendedLog() { close(fd_); }
    int Descriptor() const { return fd_; }
    // Looked up by path on each call, so it differs from OriginalInode once the path names another
    // file; a failed stat leaves the zero-initialised st_ino of 0.
    ino_t Inode() const {
        struct stat info {};
        stat(path_.c_str(), &info);
        return info.st_ino;
    }
    ino_t OriginalInode() const { return inode_; }

private:
    fs::path path_;
    int fd_ = -1;
    ino_t inode_ = 0;
};

class DescriptorNames : public ::testing::TestWithParam<std::tuple<WritingCommand, const char*>> {};

}  // namespace

TEST_P(DescriptorNames, AppendToWhatStandardOutputWasOpenedOnAndReplaceNothing) {
    const auto& [command, spelling] = GetParam();
    TempFolder f;
    PrepareInputs(f);
    const std::string expected = WrittenToAFile(command, f);
    // An empty reference would let the append check below pass even if the tool wrote nothing.
    ASSERT_FALSE(expected.empty());
    const std::vector<std::string> before = f.Names();

    const AppendedLog log(f.Path("log.txt"), "earlier lines\n");
    SpawnOptions options;
    options.standardOutput = log.Descriptor();
    // The tool is told to write to the spelling, for example "/proc/self/fd/1", while its
    // descriptor 1 is the log, so every spelling must reach that same opened file.
    const Outcome outcome = RunCli(WithOutput(command, spelling, f), f, options);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    // Losing "earlier lines" would show a truncation or a replacement, and repeated bytes would
    // show the output written twice.
    EXPECT_EQ(ReadFile(f.Path("log.txt")), "earlier lines\n" + expected);
    EXPECT_EQ(log.Inode(), log.OriginalInode()) << "the file behind standard output was replaced";
    std::vector<std::string> after = f.Names();
    after.erase(std::remove(after.begin(), after.end(), "log.txt"), after.end());
    // log.txt is new since before, and RunTrajectory writes out.miv; anything else left over would
    // be a stray file.
    after.erase(std::remove(after.begin(), after.end(), "out.miv"), after.end());
    EXPECT_EQ(after, before);
}

// Six commands times four spellings give 24 cases. RunResult with "/dev/fd/1" is named
// RunResult_dev_fd_1, and with "-" it is named RunResult_.
INSTANTIATE_TEST_SUITE_P(Outputs, DescriptorNames,
                         ::testing::Combine(::testing::ValuesIn(WritingCommands),
                                            ::testing::Values("-", "/dev/stdout", "/dev/fd/1", "/proc/self/fd/1")),
                         [](const auto& info) {
                             std::string name = std::get<0>(info.param).name;
                             for (const char c : std::string(std::get<1>(info.param)))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

namespace {

struct ClashCase {
    const char* name;
    const char* behindStandardOutput;  // the file in the folder that standard output is appended to
    std::vector<std::string> args;
    // A substring that must appear in standard error; the usage text is checked on its own.
    const char* message;
};

void PrintTo(const ClashCase& c, std::ostream* os) { *os << c.name; }

class OutputClash : public ::testing::TestWithParam<ClashCase> {};

// With EndlessSteps the run is not meant to end by its step count, so these cases rely on the
// refusal coming before any step.
std::vector<std::string> RunFrom(const std::string& input, std::vector<std::string> extra) {
    std::vector<std::string> args{"run", input, "--law", "e", "--steps", EndlessSteps, "--quiet"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

}  // namespace

// Two outputs into one stream would interleave, and an output onto the input destroys it: both are
// refused before the first step, whatever the names.
TEST_P(OutputClash, IsAUsageErrorBeforeAnythingIsWritten) {
    const ClashCase& c = GetParam();
    TempFolder f;
    PrepareInputs(f);
    const std::string input = ReadFile(f.Path("in.miv"));
    const fs::path behind = f.Path(c.behindStandardOutput);
    // When behind is in.miv, the file already exists and earlier is the record itself, so standard
    // output is appended onto the input.
    if (!fs::exists(behind)) WriteFile(behind, "earlier lines\n");
    const std::string earlier = ReadFile(behind);
    const std::vector<std::string> before = f.Names();

    const int fd = open(behind.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    SpawnOptions options;
    options.standardOutput = fd;
    const Outcome outcome = RunCli(Expand(c.args, f), f, options);
    // Closed only after the run returns, so the descriptor stays open for the whole life of the
    // tool.
    close(fd);
    // 2 is the usage-error exit. The checks after it show that the file behind standard output,
    // the input and the folder listing are all unchanged.
    EXPECT_EQ(outcome.exitCode, 2) << outcome.err;
    EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("usage: kinetarium-cli"), std::string::npos) << outcome.err;
    EXPECT_EQ(ReadFile(behind), earlier);
    EXPECT_EQ(ReadFile(f.Path("in.miv")), input);
    EXPECT_EQ(f.Names(), before);
}

// In the third case, -o names log.txt by path while /dev/fd/1 is the descriptor opened on log.txt,
// so only comparing the files reveals the clash. Stats and export without -o write to standard
// output, which for the last cases is in.miv.
INSTANTIATE_TEST_SUITE_P(
    Cases, OutputClash,
    ::testing::Values(
        ClashCase{"ResultAndTrajectoryOnStandardOutput", "log.txt", RunFrom("@in.miv", {"-o", "/dev/stdout", "--trajectory", "-"}),
                  "the trajectory and the result cannot be the same file"},
        ClashCase{"ResultAndTrajectoryOnOneDescriptorByTwoNames", "log.txt",
                  RunFrom("@in.miv", {"-o", "-", "--trajectory", "/proc/self/fd/1"}),
                  "the trajectory and the result cannot be the same file"},
        ClashCase{"ResultIsTheFileBehindTheTrajectorysDescriptor", "log.txt",
                  RunFrom("@in.miv", {"-o", "@log.txt", "--trajectory", "/dev/fd/1"}),
                  "the trajectory and the result cannot be the same file"},
        ClashCase{"TrajectoryAppendedToTheInput", "in.miv", RunFrom("@in.miv", {"-o", "@out.miv", "--trajectory", "-"}),
                  "the trajectory cannot be written over the input file"},
        ClashCase{"ResultAppendedToTheInput", "in.miv", RunFrom("@in.miv", {"-o", "/dev/stdout"}),
                  "the result cannot be written over the input file"},
        ClashCase{"TableAppendedToTheInput", "in.miv", {"stats", "@in.miv", "--law", "e", "--steps", EndlessSteps, "--quiet"},
                  "the table cannot be written over the input file"},
        ClashCase{"JsonAppendedToTheInput", "in.miv", {"export", "@in.miv"}, "the JSON cannot be written over the input file"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DevNull, TakesAnyNumberOfOutputs) {
    TempFolder f;
    PrepareInputs(f);
    const Outcome outcome =
        RunCli(Expand({"run", "@in.miv", "--law", "e", "--steps", "20", "-o", "/dev/null", "--trajectory", "/dev/null"}, f),
               f);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    // Both outputs on /dev/null are accepted, and the listing shows that no out.miv, trajectory or
    // temporary file was made in the folder.
    EXPECT_EQ(f.Names(), (std::vector<std::string>{"in.json", "in.miv"}));
    // /dev/null must still be a character device, not a regular file put in its place.
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST(DevFull, IsADiskFullForEveryOutput) {
    TempFolder f;
    PrepareInputs(f);
    for (const WritingCommand& command : WritingCommands) {
        const Outcome outcome = RunCli(WithOutput(command, "/dev/full", f), f);
        EXPECT_EQ(outcome.exitCode, 1) << command.name << ": " << outcome.err;
        // RunTrajectory also names @out.miv, yet the listing must show no out.miv: when its
        // trajectory fails, the result is not left behind either.
        EXPECT_NE(outcome.err.find("'/dev/full': Disk full"), std::string::npos) << command.name << ": " << outcome.err;
        EXPECT_EQ(f.Names(), (std::vector<std::string>{"in.json", "in.miv"})) << command.name;
    }
}

TEST(Terminal, GetsNoBinaryConfigurationButTakesText) {
    TempFolder f;
    PrepareInputs(f);
    for (const WritingCommand& command : WritingCommands) {
        // RunResult, Import and New write records; the trajectory, the CSV table and the JSON are
        // text.
        const bool binary = std::string(command.name) == "RunResult" || std::string(command.name) == "Import" ||
                            std::string(command.name) == "New";
        std::string shown;
        const Outcome outcome = RunCliOnTerminal(WithOutput(command, "-", f), f, false, shown);
        // RunTrajectory writes out.miv when it succeeds. Removing it each time keeps the listing
        // check below the same for every command.
        fs::remove(f.Path("out.miv"));
        if (binary) {
            EXPECT_EQ(outcome.exitCode, 2) << command.name << ": " << outcome.err;
            EXPECT_NE(outcome.err.find("standard output is a terminal"), std::string::npos) << outcome.err;
            // A binary record is refused with the usage exit, and not one byte reaches the
            // terminal.
            EXPECT_EQ(shown, "") << command.name;
        } else {
            EXPECT_EQ(outcome.exitCode, 0) << command.name << ": " << outcome.err;
            EXPECT_FALSE(shown.empty()) << command.name;
        }
        EXPECT_EQ(f.Names(), (std::vector<std::string>{"in.json", "in.miv"})) << command.name;
    }
}

namespace {

// The bar is recognised by the substring "%  step ", two spaces included.
bool ShowsProgressBar(const std::string& shown) { return shown.find("%  step ") != std::string::npos; }

// Asks for a stop once the condition holds, or after a while at the latest.
std::function<bool(const std::string&)> StopWhen(const std::function<bool(const std::string&)>& condition) {
    // The deadline is fixed once, when StopWhen is called, and copied into the lambda. A bar that
    // never shows still ends the run after 60 seconds.
    const auto latest = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    return [=](const std::string& shown) { return condition(shown) || std::chrono::steady_clock::now() > latest; };
}

}  // namespace

// A bar on the terminal that also shows the command's rows would tear them apart.
TEST(ProgressBar, AppearsOnlyWhenNothingElseGoesToItsTerminal) {
    TempFolder f;
    ThreeMivons().Save(f.Path("in.miv"));

    // The table into a file: the terminal shows standard error alone, and so the bar, after a second.
    std::string barOnly;
    // --every 1000000 keeps the table from growing. The run is endless and ends only by the
    // harness's stop, with 130, the same exit the other tests expect after SIGINT.
    const Outcome toFile = RunCliOnTerminal(
        {"stats", f.Path("in.miv").string(), "--law", "e", "--steps", EndlessSteps, "--every", "1000000", "-o",
         f.Path("table.csv").string()},
        f, true, barOnly, StopWhen(ShowsProgressBar));
    EXPECT_EQ(toFile.exitCode, 130);
    EXPECT_TRUE(ShowsProgressBar(barOnly)) << barOnly;

    // The table on the terminal that shows standard error: rows only, for longer than the bar takes
    // to appear above.
    std::string rows;
    std::optional<std::chrono::steady_clock::time_point> firstRow;
    const Outcome toTerminal = RunCliOnTerminal(
        {"stats", f.Path("in.miv").string(), "--law", "e", "--steps", EndlessSteps, "--every", "1000000"}, f, true, rows,
        StopWhen([&](const std::string& shown) {
            if (shown.empty()) return false;
            if (!firstRow) firstRow = std::chrono::steady_clock::now();
            return std::chrono::steady_clock::now() - *firstRow > std::chrono::seconds(3);
        }));
    EXPECT_EQ(toTerminal.exitCode, 130);
    // rfind at position 0 only matches at the start, so the output must begin with the CSV header.
    EXPECT_EQ(rows.rfind("step,time,live", 0), 0u) << rows;
    EXPECT_FALSE(ShowsProgressBar(rows)) << rows;
}
