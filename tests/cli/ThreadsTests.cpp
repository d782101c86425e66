#include <gtest/gtest.h>

#include <regex>

#include "CliHarness.h"
#include "LibraryRun.h"

using namespace clitest;

namespace {

// 48 live mivons on a 4 x 4 x 3 grid with their own drift, parameters of a few kinds so that
// equal and different B meet, and slots 47 and 48 close enough to annihilate at once.
RawRecord FullConfiguration() {
    RawRecord r;
    r.AnnDistance(0.01L).Dt(0.001L).AnnOn(1);
    for (int k = 1; k <= 46; ++k) {
        const int i = (k - 1) % 4, j = ((k - 1) / 4) % 4, l = (k - 1) / 16;
        r.Mivon(k, 1 + (k % 3) * 0.5L, 0.5L + (k % 4) * 0.25L, (i - 1.5L) * 0.6L + k * 1e-3L, (j - 1.5L) * 0.6L,
                (l - 1.0L) * 0.6L, (k % 5) * 0.01L, -(k % 7) * 0.01L, 0.02L);
    }
    r.Mivon(47, 2, 1, 3, 3, 3);
    r.Mivon(48, 2, 1, 3.001L, 3, 2.999L);
    return r;
}

// A run writing out<threads>.miv and, when asked, run<threads>.xyz with a frame every 7 steps.
std::vector<std::string> ThreadedRun(const TempFolder& f, const char* law, int steps, const std::string& threads,
                                     bool trajectory) {
    std::vector<std::string> args = {"run", f.Path("in.miv").string(), "--law", law, "--steps", std::to_string(steps),
                                     "-o", f.Path("out" + threads + ".miv").string(), "--quiet", "--threads", threads};
    if (trajectory) args.insert(args.end(), {"--trajectory", f.Path("run" + threads + ".xyz").string(), "--every", "7"});
    return args;
}

class RunOnThreads : public ::testing::TestWithParam<LawCase> {};

}  // namespace

// The record and the trajectory are the same bytes on one thread and on two, three or four, and
// those of the library's own one-thread run.
TEST_P(RunOnThreads, RecordsAndTrajectoriesAreByteIdentical) {
    TempFolder f;
    const RawRecord start = FullConfiguration();
    start.Save(f.Path("in.miv"));
    constexpr int Steps = 150;
    for (const char* threads : {"1", "2", "3", "4"}) {
        const Outcome outcome = RunCli(ThreadedRun(f, GetParam().name, Steps, threads, true), f);
        ASSERT_EQ(outcome.exitCode, 0) << threads << " threads: " << outcome.err;
    }
    const std::string record = ReadFile(f.Path("out1.miv"));
    const std::string trajectory = ReadFile(f.Path("run1.xyz"));
    // Every slot live at the start; the close pair gone in the first step.
    EXPECT_EQ(trajectory.rfind("48\n", 0), 0u);
    EXPECT_NE(trajectory.find("\n46\n"), std::string::npos);
    EXPECT_NE(trajectory.find(" step=147 "), std::string::npos);
    for (const char* threads : {"2", "3", "4"}) {
        EXPECT_TRUE(ReadFile(f.Path(std::string("out") + threads + ".miv")) == record) << threads << " threads";
        EXPECT_TRUE(ReadFile(f.Path(std::string("run") + threads + ".xyz")) == trajectory) << threads << " threads";
    }
    EXPECT_TRUE(RawRecord(record).Bytes() == RunInLibrary(start, GetParam().law, Steps).bytes);
}

INSTANTIATE_TEST_SUITE_P(Laws, RunOnThreads, ::testing::ValuesIn(PairLawCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Ctrl+C reaches the run whichever thread the signal lands on, and the state written is one
// that the library reaches in as many steps.
TEST(RunOnThreads, CtrlCDuringThreadedStepsWritesTheStateReached) {
    TempFolder f;
    const RawRecord start = FullConfiguration();
    start.Save(f.Path("in.miv"));
    const Outcome outcome = InterruptCli(ThreadedRun(f, "e", 2000000000, "2", false), f);
    ASSERT_EQ(outcome.exitCode, 130) << outcome.err;
    std::smatch match;
    ASSERT_TRUE(std::regex_search(outcome.err, match, std::regex("interrupted after step ([0-9]+)"))) << outcome.err;
    const int reached = std::stoi(match[1]);
    EXPECT_GE(reached, 1);
    const RawRecord result(ReadFile(f.Path("out2.miv")));
    EXPECT_TRUE(result.Bytes() == RunInLibrary(start, LawKind::EGravons, reached).bytes);
}
