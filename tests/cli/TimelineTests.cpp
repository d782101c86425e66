// Timeline files from the batch tool: run --archive, then at, verify and info.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "CliHarness.h"
#include "LibraryRun.h"
#include "tests/BitwiseCrc32.h"

using namespace clitest;

namespace {

// 46 mivons on a grid with their own drift, and slots 47 and 48 flying at each other so that they
// annihilate in the middle of the run.
RawRecord ClosingPair() {
    RawRecord r;
    r.AnnDistance(0.01L).Dt(0.001L).AnnOn(1).Reserved(0x11, 0x22, 0x33);
    for (int k = 1; k <= 46; ++k) {
        const int i = (k - 1) % 4, j = ((k - 1) / 4) % 4, l = (k - 1) / 16;
        r.Mivon(k, 1 + (k % 3) * 0.5L, 0.5L + (k % 4) * 0.25L, (i - 1.5L) * 0.6L + k * 1e-3L, (j - 1.5L) * 0.6L,
                (l - 1.0L) * 0.6L, (k % 5) * 0.01L, -(k % 7) * 0.01L, 0.02L);
    }
    r.Mivon(47, 2, 1, 3, 3, 3);
    r.Mivon(48, 2, 1, 3.05L, 3, 3, -1);
    return r;
}

constexpr int ArchiveSteps = 300;

std::vector<std::string> ArchivedRun(const TempFolder& f, const std::string& law, const std::string& threads,
                                     const std::string& archive = "run.mivt") {
    return {"run",     f.Path("in.miv").string(), "--law",         law,   "--steps", std::to_string(ArchiveSteps),
            "-o",      f.Path("out.miv").string(), "--quiet",      "--threads", threads, "--archive",
            f.Path(archive).string(), "--archive-every", "100"};
}

Outcome At(const TempFolder& f, StepNumber step, const std::string& archive = "run.mivt") {
    return RunCli({"at", f.Path(archive).string(), "--step", std::to_string(step), "-o", f.Path("at.miv").string()}, f);
}

// The offsets of the records of a timeline file, as the README lays them out.
struct RecordAt {
    std::size_t offset;
    std::uint8_t type;
    std::int64_t step;
};

std::vector<RecordAt> Records(const std::string& file) {
    std::vector<RecordAt> records;
    for (std::size_t at = 32; at + 5 <= file.size();) {
        std::uint32_t length = 0;
        std::memcpy(&length, file.data() + at + 1, 4);
        std::int64_t step = 0;
        std::memcpy(&step, file.data() + at + 5, 8);
        records.push_back({at, static_cast<std::uint8_t>(file[at]), step});
        at += 9 + length;
    }
    return records;
}

const LawCase AllLawCases[] = {{"e", LawKind::EGravons},
                               {"p", LawKind::PGravons},
                               {"se", LawKind::SEGravons},
                               {"sp", LawKind::SPGravons},
                               {"zero", LawKind::AcceleratZero}};

class ArchiveOfARun : public ::testing::TestWithParam<std::tuple<LawCase, std::string>> {};

}  // namespace

// The state that at writes for a step is the one that a run of that many steps writes, byte for
// byte, whichever step and whatever the threads of the archived run; verify replays the file.
TEST_P(ArchiveOfARun, AtEveryStepGivesTheRunsOwnResult) {
    const auto& [law, threads] = GetParam();
    TempFolder f;
    const RawRecord start = ClosingPair();
    start.Save(f.Path("in.miv"));
    const Outcome run = RunCli(ArchivedRun(f, law.name, threads), f);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(RawRecord(ReadFile(f.Path("out.miv"))).Bytes() == RunInLibrary(start, law.law, ArchiveSteps).bytes);

    const Outcome info = RunCli({"info", f.Path("run.mivt").string()}, f);
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_NE(info.out.find("steps 0 to 300\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("checkpoints: 4\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("annihilations: 1\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find(": mivons 47 and 48\n"), std::string::npos) << info.out;

    for (const StepNumber step : {0, 1, 37, 100, 101, 199, 250, ArchiveSteps}) {
        const Outcome at = At(f, step);
        ASSERT_EQ(at.exitCode, 0) << "step " << step << ": " << at.err;
        EXPECT_TRUE(RawRecord(ReadFile(f.Path("at.miv"))).Bytes() == RunInLibrary(start, law.law, step).bytes)
            << "step " << step;
    }
    const Outcome verify = RunCli({"verify", f.Path("run.mivt").string()}, f);
    EXPECT_EQ(verify.exitCode, 0) << verify.err;
    EXPECT_EQ(verify.out, "OK: steps 0 to 300, 4 checkpoints and 1 events replayed bit for bit\n");
}

INSTANTIATE_TEST_SUITE_P(LawsAndThreads, ArchiveOfARun,
                         ::testing::Combine(::testing::ValuesIn(AllLawCases), ::testing::Values("1", "2")),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param) +
                                    "threads";
                         });

// Two identical runs give identical files: nothing of the time or the machine is written.
TEST(Archive, IdenticalRunsGiveIdenticalBytesAndTheArchiveStreams) {
    TempFolder f;
    ClosingPair().Save(f.Path("in.miv"));
    ASSERT_EQ(RunCli(ArchivedRun(f, "se", "2", "one.mivt"), f).exitCode, 0);
    ASSERT_EQ(RunCli(ArchivedRun(f, "se", "1", "two.mivt"), f).exitCode, 0);
    EXPECT_TRUE(ReadFile(f.Path("one.mivt")) == ReadFile(f.Path("two.mivt")));
    // Standard output gets the same bytes.
    std::vector<std::string> toStdout = ArchivedRun(f, "se", "2");
    toStdout[toStdout.size() - 3] = "-";
    const Outcome streamed = RunCli(toStdout, f);
    ASSERT_EQ(streamed.exitCode, 0) << streamed.err;
    EXPECT_TRUE(streamed.out == ReadFile(f.Path("one.mivt")));
}

// A step beyond the file, a damaged file, a changed checkpoint, a torn tail.
TEST(Archive, VerifyAndAtTellDamageFromADifferenceAndFromATornTail) {
    TempFolder f;
    ClosingPair().Save(f.Path("in.miv"));
    ASSERT_EQ(RunCli(ArchivedRun(f, "e", "1"), f).exitCode, 0);
    const std::string file = ReadFile(f.Path("run.mivt"));
    const std::vector<RecordAt> records = Records(file);

    const Outcome beyond = At(f, ArchiveSteps + 1);
    EXPECT_EQ(beyond.exitCode, 2);
    EXPECT_NE(beyond.err.find("step 301 is not in"), std::string::npos) << beyond.err;
    EXPECT_FALSE(std::filesystem::exists(f.Path("at.miv")));

    // A flipped bit in the checkpoint of step 200.
    const auto second = std::find_if(records.begin(), records.end(), [](const RecordAt& r) { return r.step == 200; });
    ASSERT_NE(second, records.end());
    std::string flipped = file;
    flipped[second->offset + 5 + 34 + 2 * 480 + 3] ^= 0x04;
    WriteFile(f.Path("flipped.mivt"), flipped);
    for (const char* command : {"verify", "info"}) {
        const Outcome damaged = RunCli({command, f.Path("flipped.mivt").string()}, f);
        EXPECT_EQ(damaged.exitCode, 1) << command;
        EXPECT_NE(damaged.err.find("CRC does not match"), std::string::npos) << damaged.err;
    }
    EXPECT_EQ(At(f, 10, "flipped.mivt").exitCode, 1);

    // The same bit changed with its CRC made good: a well-formed file whose step 200 differs.
    std::string changed = flipped;
    const std::size_t crcAt = second->offset + 5 + 8242;
    const std::uint32_t crc = BitwiseCrc32(changed.substr(second->offset, 5 + 8242));
    std::memcpy(changed.data() + crcAt, &crc, 4);
    WriteFile(f.Path("changed.mivt"), changed);
    const Outcome differs = RunCli({"verify", f.Path("changed.mivt").string()}, f);
    EXPECT_EQ(differs.exitCode, 4) << differs.err;
    EXPECT_NE(differs.err.find("step 200 differs"), std::string::npos) << differs.err;

    // A bad header.
    std::string header = file;
    header[0] = 'M';
    WriteFile(f.Path("header.mivt"), header);
    const Outcome badHeader = RunCli({"verify", f.Path("header.mivt").string()}, f);
    EXPECT_EQ(badHeader.exitCode, 1);
    EXPECT_NE(badHeader.err.find("bad header"), std::string::npos) << badHeader.err;

    // Cut in the middle of the last checkpoint: read up to the one before, with a warning.
    WriteFile(f.Path("torn.mivt"), file.substr(0, records.back().offset + 1000));
    const Outcome torn = RunCli({"verify", f.Path("torn.mivt").string()}, f);
    EXPECT_EQ(torn.exitCode, 0) << torn.err;
    EXPECT_NE(torn.err.find("warning: "), std::string::npos);
    EXPECT_NE(torn.err.find("read up to step 200"), std::string::npos) << torn.err;
    EXPECT_EQ(At(f, 200, "torn.mivt").exitCode, 0);
    EXPECT_EQ(At(f, 201, "torn.mivt").exitCode, 2);
}

// The archive is an output like the trajectory: it never lands on the input, the result or the
// trajectory, and a folder it cannot be written to stops the run before its first step.
TEST(Archive, IsCheckedAsTheTrajectoryIs) {
    TempFolder f;
    ClosingPair().Save(f.Path("in.miv"));
    std::filesystem::create_directory(f.Path("sub"));
    const std::string input = ReadFile(f.Path("in.miv"));
    const auto runWith = [&](const std::vector<std::string>& extra) {
        std::vector<std::string> args = {"run", "@in.miv", "--law", "e", "--steps", "5", "-o", "@out.miv", "--quiet"};
        args.insert(args.end(), extra.begin(), extra.end());
        return RunCli(Expand(args, f), f);
    };
    struct Case {
        std::vector<std::string> extra;
        int exitCode;
        const char* says;
    };
    const Case cases[] = {
        {{"--archive", "@in.miv"}, 2, "the archive cannot be written over the input file"},
        {{"--archive", "@out.miv"}, 2, "the archive and the result cannot be the same file"},
        {{"--archive", "@sub/../run.xyz", "--trajectory", "@run.xyz"}, 2, "the archive and the trajectory cannot be the same file"},
        {{"--archive", "-", "--trajectory", "-"}, 2, "the archive and the trajectory cannot be the same file"},
        {{"--archive", "@missing/run.mivt"}, 1, "Invalid filename"},
        {{"--archive-every", "10"}, 2, "--archive-every requires --archive"},
        {{"--archive", "@run.mivt", "--archive-every", "0"}, 2, "expected a whole number"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = runWith(c.extra);
        EXPECT_EQ(outcome.exitCode, c.exitCode) << c.extra[1] << ": " << outcome.err;
        EXPECT_NE(outcome.err.find(c.says), std::string::npos) << outcome.err;
        EXPECT_FALSE(std::filesystem::exists(f.Path("out.miv"))) << c.extra[1];
        EXPECT_FALSE(std::filesystem::exists(f.Path("run.mivt"))) << c.extra[1];
        EXPECT_TRUE(ReadFile(f.Path("in.miv")) == input);
    }
}

// A run that ends in a refused step keeps the refusal in its archive, and verify replays it.
TEST(Archive, ARefusedStepIsKeptAndVerified) {
    TempFolder f;
    MeetingPair().Save(f.Path("in.miv"));
    const Outcome run = RunCli(Expand({"run", "@in.miv", "--law", "e", "--steps", "10", "-o", "@out.miv", "--archive",
                                       "@run.mivt", "--archive-every", "2"},
                                      f),
                               f);
    ASSERT_EQ(run.exitCode, 3) << run.err;
    const Outcome info = RunCli({"info", f.Path("run.mivt").string()}, f);
    EXPECT_NE(info.out.find("steps 0 to 2\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("refused: Step 3: mivons 1 and 2 are at one place\n"), std::string::npos) << info.out;
    EXPECT_EQ(RunCli({"verify", f.Path("run.mivt").string()}, f).exitCode, 0);
    EXPECT_EQ(At(f, 3).exitCode, 2);
}
