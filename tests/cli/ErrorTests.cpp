#include <gtest/gtest.h>

#include "CliHarness.h"

using namespace clitest;

namespace {

struct FileErrorCase {
    const char* name;
    std::vector<std::string> args;  // "@x" stands for the path of x in the test's folder
    const char* file;               // the name the message must carry
    const char* message;            // empty: any message
};

void PrepareFolder(const TempFolder& f) {
    RawRecord good;
    good.Mivon(1, 5, 1.5L, 0, 0, 0).Dt(0.001L);
    good.Save(f.Path("good.miv"));
    WriteFile(f.Path("short.miv"), good.Text().substr(0, RecordSize - 1));
    WriteFile(f.Path("out.miv"), "keep me");
    WriteFile(f.Path("out.json"), "keep me");
}

// Test names and failure reports show the case by its name.
void PrintTo(const FileErrorCase& c, std::ostream* os) { *os << c.name; }

class FileErrors : public ::testing::TestWithParam<FileErrorCase> {};

}  // namespace

TEST_P(FileErrors, ExitOneNameTheFileAndTouchNoOutput) {
    TempFolder f;
    PrepareFolder(f);
    const Outcome outcome = RunCli(Expand(GetParam().args, f), f);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_NE(outcome.err.find(GetParam().file), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find(GetParam().message), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(ReadFile(f.Path("out.miv")), "keep me");
    EXPECT_EQ(ReadFile(f.Path("out.json")), "keep me");
    EXPECT_FALSE(fs::exists(f.Path("missing")));
}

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
        FileErrorCase{"ShowFromMissingFolder", {"show", "@missing/in.miv"}, "missing/in.miv", "Invalid filename"}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

struct UsageCase {
    const char* name;
    std::vector<std::string> args;
};

// Test names and failure reports show the case by its name.
void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class UsageErrors : public ::testing::TestWithParam<UsageCase> {};

}  // namespace

TEST_P(UsageErrors, ExitTwoWithAHintAndNoOutput) {
    TempFolder f;
    PrepareFolder(f);
    const Outcome outcome = RunCli(Expand(GetParam().args, f), f);
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_NE(outcome.err.find("usage: kinetarium-cli"), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.out, "");
    EXPECT_FALSE(fs::exists(f.Path("result.miv")));
    EXPECT_FALSE(fs::exists(f.Path("run.xyz")));
}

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

struct HelpCase {
    const char* command;
    const char* mentions;
};

// Test names and failure reports show the case by its name.
void PrintTo(const HelpCase& c, std::ostream* os) { *os << c.command; }

class Help : public ::testing::TestWithParam<HelpCase> {};

}  // namespace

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
                             std::string name = info.param.command;
                             return name == "--help" ? std::string("Tool") : name;
                         });

namespace {

struct CountCase {
    const char* name;
    const char* option;
    const char* text;
    const char* expected;
};

void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

class Counts : public ::testing::TestWithParam<CountCase> {};

}  // namespace

TEST_P(Counts, AreDecimalWholeNumbersOnly) {
    const CountCase& c = GetParam();
    TempFolder f;
    PrepareFolder(f);
    const Outcome outcome = RunCli(Expand({"run", "@good.miv", "--law", "e", "--steps", "1", "-o", "@result.miv",
                                           "--trajectory", "@run.xyz", c.option, c.text},
                                          f),
                                   f);
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_NE(outcome.err.find(std::string(c.option) + ": " + c.expected + ", not '" + c.text + "'"),
              std::string::npos)
        << outcome.err;
    EXPECT_FALSE(fs::exists(f.Path("result.miv")));
}

constexpr const char* StepsExpected = "expected a whole number from 0 to 9223372036854775807";
constexpr const char* EveryExpected = "expected a whole number from 1 to 9223372036854775807";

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

TEST(Steps, ZeroStepsWritesTheLoadedStateWithTheOverrides) {
    TempFolder f;
    PrepareFolder(f);
    const Outcome outcome = RunCli(
        Expand({"run", "@good.miv", "--law", "e", "--steps", "0", "-o", "@result.miv", "--ann", "on"}, f), f);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    RawRecord expected(ReadFile(f.Path("good.miv")));
    expected.AnnOn(1);
    EXPECT_EQ(ReadFile(f.Path("result.miv")), expected.Text());
}
