/*
 * Runs the kinetarium-cli tool in a fresh temporary folder and checks its exit code, its standard
 * error and output, and which files it leaves behind. Most suites are parameterised: each case's
 * arguments go through Expand, which turns "@x" into the path of x in the folder, then RunCli,
 * whose Outcome carries the exit code and both streams. File errors must exit 1 and name the file,
 * while usage mistakes exit 2 with a usage line. Help exits 0. The tests that need input files
 * call PrepareInputsAndOutputs first, so every case starts from the same files.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "CliHarness.h"

using namespace clitest;

namespace {

// One case for the FileErrors suite. name becomes the test's name, file is searched for anywhere
// in standard error, and args name files that PrepareInputsAndOutputs creates or that are meant to
// be absent.
struct FileErrorCase {
    const char* name;
    std::vector<std::string> args;  // "@x" stands for the path of x in the test's folder
    const char* file;               // the name the message must carry
    const char* message;            // empty: any message
};

// Fills the folder with one valid record and several bad inputs. It also adds two outputs holding
// "keep me", so a test can prove that a failing command left an existing output alone.
void PrepareInputsAndOutputs(const TempFolder& f) {
    RawRecord good;
    good.Mivon(1, 5, 1.5L, 0, 0, 0).Dt(0.001L);
    // good.miv is a full record of RecordSize bytes. The other inputs are cut from or added to its
    // text, so they differ from it only in length.
    good.Save(f.Path("good.miv"));
    // One byte short, so reading a whole record runs past the end of the file ("Read beyond end of
    // file").
    WriteFile(f.Path("short.miv"), good.Text().substr(0, RecordSize - 1));
    // One byte too long. With RecordSize at 3912, the tool reports "3913 bytes".
    WriteFile(f.Path("long.miv"), good.Text() + "x");
    // Some other file, of 5000 bytes: its first 3912 would pass for values.
    WriteFile(f.Path("a.json"), "{\"dt\": 0.1" + std::string(4989, ' ') + "}");
    // Sentinels checked after every failing case. The tool must not have truncated or replaced
    // them before it found the error.
    WriteFile(f.Path("out.miv"), "keep me");
    WriteFile(f.Path("out.json"), "keep me");
}

// Test names and failure reports show the case by its name.
void PrintTo(const FileErrorCase& c, std::ostream* os) { *os << c.name; }

// The parameter is a FileErrorCase. GetParam returns the case the current instance runs.
class FileErrors : public ::testing::TestWithParam<FileErrorCase> {};

}  // namespace

// Besides exit code 1 and the message, a failing command must print nothing to standard output and
// leave both sentinels unchanged. It must also not create the "missing" folder that some cases try
// to write into.
TEST_P(FileErrors, ExitOneNameTheFileAndTouchNoOutput) {
    TempFolder f;
    PrepareInputsAndOutputs(f);
    const Outcome outcome = RunCli(Expand(GetParam().args, f), f);
    EXPECT_EQ(outcome.exitCode, 1);
    // Searching for the bare name, such as "missing/out.miv", matches whether the tool prints the
    // full expanded path or something ending in it. The streamed err shows the real text when the
    // check fails.
    EXPECT_NE(outcome.err.find(GetParam().file), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find(GetParam().message), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(ReadFile(f.Path("out.miv")), "keep me");
    EXPECT_EQ(ReadFile(f.Path("out.json")), "keep me");
    EXPECT_FALSE(fs::exists(f.Path("missing")));
}

// 2147483648 is 2^31 and 9223372036854775807 is the largest signed 64-bit value. Both are accepted
// as counts, so those runs fail only on the missing file. The size cases show that length alone
// decides: a file one byte too long, or a 5000-byte JSON file, is refused before any of it is read
// as a record. The lambda turns each case's name into the gtest name.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileErrors,
    ::testing::Values(
        FileErrorCase{"ShowMissing", {"show", "@none.miv"}, "none.miv", "File not found"},
        FileErrorCase{"RunMissing", {"run", "@none.miv", "--law", "e", "--steps", "1", "-o", "@out.miv"}, "none.miv",
                      "File not found"},
        FileErrorCase{"RunShort", {"run", "@short.miv", "--law", "e", "--steps", "1", "-o", "@out.miv"}, "short.miv",
                      "Read beyond end of file"},
        // Counts beyond 32 bits are taken: the run gets as far as its file.
        FileErrorCase{"RunMissingStepsBeyond32Bits",
                      {"run", "@none.miv", "--law", "e", "--steps", "2147483648", "-o", "@out.miv"}, "none.miv",
                      "File not found"},
        FileErrorCase{"RunMissingLargestSteps",
                      {"run", "@none.miv", "--law", "e", "--steps", "9223372036854775807", "--trajectory", "@run.xyz",
                       "--every", "4294967296", "-o", "@out.miv"},
                      "none.miv", "File not found"},
        FileErrorCase{"ExportMissing", {"export", "@none.miv", "-o", "@out.json"}, "none.miv", "File not found"},
        FileErrorCase{"ExportShort", {"export", "@short.miv"}, "short.miv", "Read beyond end of file"},
        FileErrorCase{"ImportMissing", {"import", "@none.json", "-o", "@out.miv"}, "none.json", "File not found"},
        // A missing folder is a bad name, for every command alike.
        FileErrorCase{"RunIntoMissingFolder",
                      {"run", "@good.miv", "--law", "e", "--steps", "1", "-o", "@missing/out.miv"}, "missing/out.miv",
                      "Invalid filename"},
        FileErrorCase{"NewIntoMissingFolder", {"new", "@missing/out.miv"}, "missing/out.miv", "Invalid filename"},
        FileErrorCase{"ExportIntoMissingFolder", {"export", "@good.miv", "-o", "@missing/out.json"},
                      "missing/out.json", "Invalid filename"},
        FileErrorCase{"ShowFromMissingFolder", {"show", "@missing/in.miv"}, "missing/in.miv", "Invalid filename"},
        // The batch tool reads a configuration only from a file of exactly one record.
        FileErrorCase{"ShowLong", {"show", "@long.miv"}, "long.miv",
                      "not a configuration file: 3913 bytes (a configuration holds 3912)"},
        FileErrorCase{"ShowJson", {"show", "@a.json"}, "a.json",
                      "not a configuration file: 5000 bytes (a configuration holds 3912)"},
        FileErrorCase{"RunLong", {"run", "@long.miv", "--law", "e", "--steps", "1", "-o", "@out.miv"}, "long.miv",
                      "not a configuration file: 3913 bytes"},
        FileErrorCase{"RunJson", {"run", "@a.json", "--law", "e", "--steps", "1", "-o", "@out.miv"}, "a.json",
                      "not a configuration file: 5000 bytes"},
        FileErrorCase{"StatsLong", {"stats", "@long.miv", "--law", "e", "--steps", "1", "-o", "@out.json"},
                      "long.miv", "not a configuration file: 3913 bytes"},
        FileErrorCase{"ExportLong", {"export", "@long.miv", "-o", "@out.json"}, "long.miv",
                      "not a configuration file: 3913 bytes"},
        FileErrorCase{"ExportShortToStandardOutput", {"export", "@short.miv"}, "short.miv", "Read beyond end of file"}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

// One case for the UsageErrors suite. Its only expectation is shared by every case: exit 2, a
// usage hint, and nothing written.
struct UsageCase {
    const char* name;
    std::vector<std::string> args;
};

// Test names and failure reports show the case by its name.
void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

// The parameter is a UsageCase.
class UsageErrors : public ::testing::TestWithParam<UsageCase> {};

}  // namespace

// The check looks for "usage: kinetarium-cli" anywhere in standard error, so the reason line
// before it may vary between cases.
TEST_P(UsageErrors, ExitTwoWithAHintAndNoOutput) {
    TempFolder f;
    PrepareInputsAndOutputs(f);
    const Outcome outcome = RunCli(Expand(GetParam().args, f), f);
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_NE(outcome.err.find("usage: kinetarium-cli"), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.out, "");
    // Neither result.miv nor run.xyz is made by PrepareInputsAndOutputs. If either exists, the
    // tool started writing before it rejected its arguments.
    EXPECT_FALSE(fs::exists(f.Path("result.miv")));
    EXPECT_FALSE(fs::exists(f.Path("run.xyz")));
}

// 9223372036854775808 is one past the signed 64-bit maximum, so it is refused here while the
// RunMissingLargestSteps file case accepts one less. good.json is never created, so
// ImportWithoutOutput exiting 2 rather than 1 shows the arguments are checked before the input is
// opened. --threads accepts 1 to 4, so 0 and 5 are both refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, UsageErrors,
    ::testing::Values(
        UsageCase{"NoCommand", {}},
        UsageCase{"UnknownCommand", {"frobnicate", "@good.miv"}},
        UsageCase{"UnknownLaw", {"run", "@good.miv", "--law", "q", "--steps", "1", "-o", "@result.miv"}},
        UsageCase{"NegativeSteps", {"run", "@good.miv", "--law", "e", "--steps", "-5", "-o", "@result.miv"}},
        UsageCase{"StepsBeyondTheCounter",
                  {"run", "@good.miv", "--law", "e", "--steps", "9223372036854775808", "-o", "@result.miv"}},
        UsageCase{"StepsFarBeyondTheCounter",
                  {"run", "@good.miv", "--law", "e", "--steps", "99999999999999999999", "-o", "@result.miv"}},
        UsageCase{"MissingSteps", {"run", "@good.miv", "--law", "e", "-o", "@result.miv"}},
        UsageCase{"MissingOutput", {"run", "@good.miv", "--law", "e", "--steps", "1"}},
        UsageCase{"UnknownOption", {"run", "@good.miv", "--law", "e", "--steps", "1", "-o", "@result.miv", "--bogus"}},
        UsageCase{"CommaInDt", {"run", "@good.miv", "--law", "e", "--steps", "1", "-o", "@result.miv", "--dt", "1,5"}},
        UsageCase{"LetterInAnnDistance",
                  {"run", "@good.miv", "--law", "e", "--steps", "1", "-o", "@result.miv", "--ann-distance", "x"}},
        UsageCase{"AnnNeitherOnNorOff",
                  {"run", "@good.miv", "--law", "e", "--steps", "1", "-o", "@result.miv", "--ann", "yes"}},
        UsageCase{"EveryWithoutTrajectory",
                  {"run", "@good.miv", "--law", "e", "--steps", "1", "-o", "@result.miv", "--every", "2"}},
        UsageCase{"EveryZero",
                  {"run", "@good.miv", "--law", "e", "--steps", "1", "-o", "@result.miv", "--trajectory", "@run.xyz",
                   "--every", "0"}},
        UsageCase{"TrajectoryOverResult",
                  {"run", "@good.miv", "--law", "e", "--steps", "1", "-o", "@result.miv", "--trajectory",
                   "@result.miv"}},
        UsageCase{"ImportWithoutOutput", {"import", "@good.json"}},
        UsageCase{"NoThreads", {"run", "@good.miv", "--law", "e", "--steps", "1", "-o", "@result.miv", "--threads", "0"}},
        UsageCase{"FiveThreads",
                  {"run", "@good.miv", "--law", "e", "--steps", "1", "-o", "@result.miv", "--threads", "5"}},
        UsageCase{"ThreadsNotANumber",
                  {"run", "@good.miv", "--law", "e", "--steps", "1", "-o", "@result.miv", "--threads", "two"}},
        UsageCase{"ThreadsWithoutCount", {"run", "@good.miv", "--law", "e", "--steps", "1", "-o", "@result.miv", "--threads"}}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

// command is the first argument given before "--help", and mentions is text that the help printed
// on standard output must contain.
struct HelpCase {
    const char* command;
    const char* mentions;
};

// Test names and failure reports show the case by its name.
void PrintTo(const HelpCase& c, std::ostream* os) { *os << c.command; }

// The parameter is a HelpCase.
class Help : public ::testing::TestWithParam<HelpCase> {};

}  // namespace

// Help goes to standard output with exit 0, not to standard error as the usage lines of failing
// runs do.
TEST_P(Help, EveryCommandExplainsItself) {
    TempFolder f;
    const Outcome outcome = RunCli({GetParam().command, "--help"}, f);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_NE(outcome.out.find(GetParam().mentions), std::string::npos) << outcome.out;
}

INSTANTIATE_TEST_SUITE_P(Commands, Help,
                         ::testing::Values(HelpCase{"show", "FILE"}, HelpCase{"run", "--trajectory"}, HelpCase{"stats", "--every"},
                                           HelpCase{"export", "--output"}, HelpCase{"import", "--output"},
                                           HelpCase{"new", "OUT"}, HelpCase{"--help", "export"}),
                         [](const auto& info) {
                             // gtest names may hold only letters, digits and underscores, so the
                             // "--help" case, which runs "--help --help", is named Tool.
                             std::string name = info.param.command;
                             return name == "--help" ? std::string("Tool") : name;
                         });

namespace {

// One badly written count. option is the flag, text is the value given, and expected is the range
// phrase the tool must quote.
struct CountCase {
    const char* name;
    const char* option;
    const char* text;
    const char* expected;
};

// Test names and failure reports show the case by its name.
void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

// The parameter is a CountCase.
class Counts : public ::testing::TestWithParam<CountCase> {};

}  // namespace

// --trajectory is always given so --every is allowed; without it, EveryWithoutTrajectory's error
// would come first. For --steps the flag appears twice, "1" and then the bad text, and the bad
// text is the one that must be reported.
TEST_P(Counts, AreDecimalWholeNumbersOnly) {
    const CountCase& c = GetParam();
    TempFolder f;
    PrepareInputsAndOutputs(f);
    const Outcome outcome = RunCli(Expand({"run", "@good.miv", "--law", "e", "--steps", "1", "-o", "@result.miv",
                                           "--trajectory", "@run.xyz", c.option, c.text},
                                          f),
                                   f);
    EXPECT_EQ(outcome.exitCode, 2);
    // The expected text is assembled as OPTION: EXPECTED, not 'TEXT'. For StepsWord that is
    // "--steps: expected a whole number from 0 to 9223372036854775807, not 'abc'".
    EXPECT_NE(outcome.err.find(std::string(c.option) + ": " + c.expected + ", not '" + c.text + "'"),
              std::string::npos)
        << outcome.err;
    EXPECT_FALSE(fs::exists(f.Path("result.miv")));
}

// --steps may be 0, as ZeroStepsWritesTheLoadedStateWithTheOverrides relies on. Its top is the
// signed 64-bit maximum.
constexpr const char* StepsExpected = "expected a whole number from 0 to 9223372036854775807";
// --every starts at 1, matching the EveryZero usage case. Its top is the same as for --steps.
constexpr const char* EveryExpected = "expected a whole number from 1 to 9223372036854775807";

// Only plain decimal digits pass. A leading blank, a sign, a fraction, an exponent and a 0x prefix
// are each refused, as is one past the 64-bit signed maximum.
INSTANTIATE_TEST_SUITE_P(
    Cases, Counts,
    ::testing::Values(CountCase{"StepsWord", "--steps", "abc", StepsExpected},
                      CountCase{"StepsFraction", "--steps", "1.5", StepsExpected},
                      CountCase{"StepsHexadecimal", "--steps", "0x10", StepsExpected},
                      CountCase{"StepsExponent", "--steps", "1e3", StepsExpected},
                      CountCase{"StepsBlank", "--steps", " 5", StepsExpected},
                      CountCase{"StepsNegative", "--steps", "-5", StepsExpected},
                      CountCase{"StepsTooMany", "--steps", "9223372036854775808", StepsExpected},
                      CountCase{"EveryHexadecimal", "--every", "0x2", EveryExpected},
                      CountCase{"EveryZero", "--every", "0", EveryExpected},
                      CountCase{"ThreadsHexadecimal", "--threads", "0x2", "expected a whole number from 1 to 4"}),
    [](const auto& info) { return std::string(info.param.name); });

// With zero steps no stepping happens, but the output is still written. It must equal the input
// record except for the ann flag set by --ann on.
TEST(Steps, ZeroStepsWritesTheLoadedStateWithTheOverrides) {
    TempFolder f;
    PrepareInputsAndOutputs(f);
    const Outcome outcome = RunCli(
        Expand({"run", "@good.miv", "--law", "e", "--steps", "0", "-o", "@result.miv", "--ann", "on"}, f), f);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    RawRecord expected(ReadFile(f.Path("good.miv")));
    // The expected bytes start from good.miv itself, so any other field the tool changed would
    // make the comparison fail.
    expected.AnnOn(1);
    EXPECT_EQ(ReadFile(f.Path("result.miv")), expected.Text());
}

// The first line of standard error quotes the mistyped command and lists all nine commands. The
// test compares that line exactly.
TEST(Usage, AnUnknownCommandIsNamedWithTheCommands) {
    TempFolder f;
    const Outcome outcome = RunCli({"rnu", "in.miv"}, f);
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_EQ(Lines(outcome.err).front(),
              "kinetarium-cli: unknown command 'rnu'; the commands are show, run, stats, at, verify, info, export, import and new");
    EXPECT_EQ(outcome.out, "");
}

namespace {

// One misuse of a command, paired with the usage synopsis that must close standard error. command
// also names the test and fills the "--help for details" pointer.
struct CommandUsageCase {
    const char* command;
    std::vector<std::string> args;  // a wrong use of the command; "@x" stands for the path of x
    const char* usage;
};

// Test names and failure reports show the case by its command.
void PrintTo(const CommandUsageCase& c, std::ostream* os) { *os << c.command; }

// The parameter is a CommandUsageCase.
class CommandUsage : public ::testing::TestWithParam<CommandUsageCase> {};

}  // namespace

// The final line of standard error must be the command's own synopsis followed by the pointer to
// its --help. Lines before it hold the reason.
TEST_P(CommandUsage, FollowsAWrongUseOfTheCommand) {
    TempFolder f;
    PrepareInputsAndOutputs(f);
    const Outcome outcome = RunCli(Expand(GetParam().args, f), f);
    EXPECT_EQ(outcome.exitCode, 2);
    const std::vector<std::string> lines = Lines(outcome.err);
    // ASSERT rather than EXPECT, so back() is never called on an empty vector.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), std::string("usage: kinetarium-cli ") + GetParam().usage + " (kinetarium-cli " +
                                GetParam().command + " --help for details)");
}

// Each case breaks its command in a different way: a missing file, an unknown law, a bad --dt, -o
// naming the input, import without -o, and a count of 49.
INSTANTIATE_TEST_SUITE_P(
    Commands, CommandUsage,
    ::testing::Values(
        CommandUsageCase{"show", {"show"}, "show FILE"},
        CommandUsageCase{"run", {"run", "@good.miv", "--law", "q", "--steps", "1", "-o", "@result.miv"},
                         "run IN --law LAW --steps N -o OUT [OPTIONS]"},
        CommandUsageCase{"stats", {"stats", "@good.miv", "--law", "e", "--steps", "1", "--dt", "x"},
                         "stats IN --law LAW --steps N [-o OUT] [OPTIONS]"},
        CommandUsageCase{"export", {"export", "@good.miv", "-o", "@good.miv"}, "export FILE [-o OUT]"},
        CommandUsageCase{"import", {"import", "@good.json"}, "import IN -o OUT"},
        CommandUsageCase{"new", {"new", "@result.miv", "--count", "49", "--figure", "ring"},
                         "new (OUT | -o OUT) [OPTIONS]"}),
    [](const auto& info) { return std::string(info.param.command); });

// Runs without PrepareInputsAndOutputs, so the folder holds only what these runs write.
TEST(NewOutput, IsNamedOnceEitherAsOutOrWithO) {
    TempFolder f;
    const std::vector<std::string> figure{"--figure", "lattice", "--count", "8"};
    std::vector<std::string> byName{"new", f.Path("named.miv").string()};
    std::vector<std::string> byOption{"new", "-o", f.Path("option.miv").string()};
    byName.insert(byName.end(), figure.begin(), figure.end());
    byOption.insert(byOption.end(), figure.begin(), figure.end());
    ASSERT_EQ(RunCli(byName, f).exitCode, 0);
    ASSERT_EQ(RunCli(byOption, f).exitCode, 0);
    // Naming the output as the positional OUT or with -o must give identical bytes, one record
    // long.
    EXPECT_EQ(ReadFile(f.Path("option.miv")), ReadFile(f.Path("named.miv")));
    EXPECT_EQ(ReadFile(f.Path("option.miv")).size(), RecordSize);

    // Giving both forms is refused with exit 2, as is giving neither.
    const Outcome both = RunCli({"new", f.Path("a.miv").string(), "-o", f.Path("b.miv").string()}, f);
    EXPECT_EQ(both.exitCode, 2);
    EXPECT_NE(both.err.find("not both"), std::string::npos) << both.err;
    const Outcome neither = RunCli({"new", "--figure", "ring"}, f);
    EXPECT_EQ(neither.exitCode, 2);
    EXPECT_NE(neither.err.find("name the file to write"), std::string::npos) << neither.err;
    // Only the two successful outputs exist. The refused runs did not create a.miv, b.miv or any
    // other file.
    EXPECT_EQ(f.Names(), (std::vector<std::string>{"named.miv", "option.miv"}));
}

namespace {

// The parameter is the argument list of one command that writes to standard output.
class StandardOutputFailure : public ::testing::TestWithParam<std::vector<std::string>> {};

}  // namespace

// Standard output is named in words, a file by its quoted name.
TEST_P(StandardOutputFailure, IsToldAsStandardOutput) {
    TempFolder f;
    PrepareInputsAndOutputs(f);
    // /dev/full can be opened, but every write to it fails with ENOSPC, so the tool's standard
    // output fails as on a full disk.
    const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    SpawnOptions options;
    // SpawnOptions hands this descriptor to the tool as its standard output instead of the
    // harness's capture.
    options.standardOutput = full;
    const Outcome outcome = RunCli(Expand(GetParam(), f), f, options);
    // Closed only after RunCli returns, because the spawned tool must get the descriptor open.
    close(full);
    EXPECT_EQ(outcome.exitCode, 1);
    // Standard error must hold exactly this one line, with no usage text and nothing else.
    EXPECT_EQ(Lines(outcome.err), std::vector<std::string>{"kinetarium-cli: standard output: Disk full"});
}

// "-o -" makes run and new write their record to standard output, and stats without -o prints
// there. Each test is named after its command word.
INSTANTIATE_TEST_SUITE_P(
    Commands, StandardOutputFailure,
    ::testing::Values(std::vector<std::string>{"show", "@good.miv"}, std::vector<std::string>{"export", "@good.miv"},
                      std::vector<std::string>{"stats", "@good.miv", "--law", "e", "--steps", "5"},
                      std::vector<std::string>{"run", "@good.miv", "--law", "e", "--steps", "5", "-o", "-"},
                      std::vector<std::string>{"new", "-o", "-"}),
    [](const auto& info) { return info.param[0]; });
