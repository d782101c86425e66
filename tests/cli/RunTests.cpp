/*
 * Checks the run, stats and new commands against library runs and hand-computed values. Each test
 * saves a RawRecord into a TempFolder, runs the tool through RunCli and reads the output back. It
 * then compares the whole record with RunInLibrary, or single fields with SameBits so the match is
 * exact to the last bit. The cases cover the pair laws, the zero law's arithmetic, option
 * overrides, a refused step (exit 3), Ctrl-C (exit 130), the trajectory frame text and decimal
 * counts.
 */
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "CliHarness.h"
#include "LibraryRun.h"
#include "persistence/Trajectory.h"
#include "core/NumberText.h"

using namespace clitest;
namespace Off = RecordOffset;

namespace {

// The order is fixed: index 7 is the -o value, and AFailedRunLeavesTheOldFileAndNoLitter swaps it
// through args[7]. Extra options are appended after --quiet.
std::vector<std::string> RunArgs(const TempFolder& f, const std::string& law, int steps) {
    return {"run", f.Path("in.miv").string(), "--law", law, "--steps", std::to_string(steps), "-o",
            f.Path("out.miv").string(), "--quiet"};
}

// Parameterised over PairLawCases; each case gives the law's name for --law and the LawKind for
// the library run.
class RunUnderPairLaw : public ::testing::TestWithParam<LawCase> {};

}  // namespace

TEST_P(RunUnderPairLaw, EqualsTheLibraryRunByteForByte) {
    TempFolder f;
    const RawRecord start = MixedConfiguration();
    start.Save(f.Path("in.miv"));
    auto args = RunArgs(f, GetParam().name, 300);
    // --ann on corresponds to the third member of the library options, std::uint8_t{1}, on the
    // next call; the two empty members keep the file's dt and ann distance.
    args.insert(args.end(), {"--ann", "on"});

    const Outcome outcome = RunCli(args, f);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;

    const LibraryResult expected = RunInLibrary(start, GetParam().law, 300, {{}, {}, std::uint8_t{1}});
    const RawRecord result(ReadFile(f.Path("out.miv")));
    EXPECT_TRUE(result.Bytes() == expected.bytes);
    // The run did something: the close pair is gone and slot 1 has moved.
    EXPECT_EQ(result.Byte(Off::Gravon + 5), 0);
    EXPECT_EQ(result.Byte(Off::Gravon + 6), 0);
    EXPECT_FALSE(SameBits(result.SlotValue(Off::X, 1), start.SlotValue(Off::X, 1)));
}

INSTANTIATE_TEST_SUITE_P(Laws, RunUnderPairLaw, ::testing::ValuesIn(PairLawCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Under the zero law only positions change, so the expected values can be computed here without
// the library.
TEST(RunZeroLaw, EveryStepAddsVelocityTimesDtAndTheVelocityStays) {
    TempFolder f;
    RawRecord start;
    start.AnnDistance(0.01L).Dt(0.5L);
    start.Mivon(1, 5, 1.5L, 0.1L, -0.2L, 0.3L, 0.1L, -0.37L, 1.0L / 3);
    start.Mivon(4, 1, 2, -1, 2, -3, -7.25L, 1e-3L, 0);
    start.Mivon(9, 0, 0, 0, 0, 0, 0, 0, 0).Gravon(9, 0);
    // Slot 9 has a zero gravon byte and so is dead; its nonzero V shows that dead slots are
    // skipped rather than moved by zero.
    start.Slot(Off::V, 9, 4);  // dead: must not move
    start.Save(f.Path("in.miv"));
    auto args = RunArgs(f, "zero", 1000);
    // This replaces the file's dt of 0.5, so every step below uses 0.001.
    args.insert(args.end(), {"--dt", "0.001"});

    const Outcome outcome = RunCli(args, f);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    const RawRecord result(ReadFile(f.Path("out.miv")));

    // The expected dt comes from the same text conversion that reads the option, not from a
    // literal, so both sides start from identical bits.
    const Extended dt = *TextToNumber("0.001", '.');
    const std::size_t positions[] = {Off::X, Off::Y, Off::Z};
    const std::size_t velocities[] = {Off::V, Off::U, Off::W};
    for (int slot : {1, 4}) {
        for (int axis = 0; axis < 3; ++axis) {
            const Extended velocity = start.SlotValue(velocities[axis], slot);
            Extended expected = start.SlotValue(positions[axis], slot);
            // The sum is built one step at a time, x = x + v*dt a thousand times, because each
            // addition rounds; a single x + 1000*v*dt could differ in the last bits.
            for (int step = 0; step < 1000; ++step) expected = expected + velocity * dt;
            EXPECT_TRUE(SameBits(result.SlotValue(positions[axis], slot), expected)) << "slot " << slot << " axis " << axis;
            EXPECT_TRUE(SameBits(result.SlotValue(velocities[axis], slot), velocity));
        }
    }
    // The dead slot's X stays 0 although its V is 4.
    EXPECT_TRUE(SameBits(result.SlotValue(Off::X, 9), 0));
    EXPECT_TRUE(SameBits(result.Value(Off::Dt), dt));
}

TEST(RunOverrides, ReplaceTheFilesValuesAndEverythingElseIsCarriedOver) {
    TempFolder f;
    RawRecord start = MixedConfiguration();
    // Unusual values (an AnnOn of 5, reserved bytes, a gravon byte of 0x42) that a run must copy
    // through when no override touches them.
    start.AnnOn(5).Reserved(7, 0x80, 0xFF).Gravon(2, 0x42);
    start.Save(f.Path("in.miv"));

    // Without overrides the file's own odd bytes come back unchanged.
    ASSERT_EQ(RunCli(RunArgs(f, "e", 3), f).exitCode, 0);
    RawRecord plain(ReadFile(f.Path("out.miv")));
    EXPECT_EQ(plain.Byte(Off::AnnOn), 5);
    EXPECT_EQ(plain.Byte(Off::Reserved), 7);
    EXPECT_EQ(plain.Byte(Off::Reserved + 1), 0x80);
    EXPECT_EQ(plain.Byte(Off::Reserved + 2), 0xFF);
    EXPECT_EQ(plain.Byte(Off::Gravon + 1), 0x42);
    // Without --dt the file's own step of 0.001 stays in the result.
    EXPECT_TRUE(SameBits(plain.Value(Off::Dt), 0.001L));

    auto args = RunArgs(f, "e", 3);
    // The dt text has surrounding spaces and a capital E and must still be accepted; the expected
    // value parses the trimmed text.
    args.insert(args.end(), {"--dt", " 2.5E-4 ", "--ann-distance", "0.02", "--ann", "off"});
    const Outcome outcome = RunCli(args, f);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    const RawRecord result(ReadFile(f.Path("out.miv")));
    const Extended dt = *TextToNumber("2.5E-4", '.');
    const Extended annDistance = *TextToNumber("0.02", '.');
    EXPECT_TRUE(SameBits(result.Value(Off::Dt), dt));
    EXPECT_TRUE(SameBits(result.Value(Off::AnnDistance), annDistance));
    // --ann off writes 0 over the file's 5, while the reserved bytes below are still carried over.
    EXPECT_EQ(result.Byte(Off::AnnOn), 0);
    EXPECT_EQ(result.Byte(Off::Reserved + 1), 0x80);

    // The library run gets the same three overrides, so every byte must agree.
    const LibraryResult expected = RunInLibrary(start, LawKind::EGravons, 3, {dt, annDistance, std::uint8_t{0}});
    EXPECT_TRUE(result.Bytes() == expected.bytes);
}

// MeetingPair is refused at step 3 of 10; the result must be the state after step 2, not the start
// and not a partial step.
TEST(RunRefusedStep, ExitsThreeAndKeepsTheLastGoodState) {
    TempFolder f;
    const RawRecord start = MeetingPair();
    start.Save(f.Path("in.miv"));
    auto args = RunArgs(f, "e", 10);
    args.insert(args.end(), {"--trajectory", f.Path("run.xyz").string()});

    const Outcome outcome = RunCli(args, f);
    EXPECT_EQ(outcome.exitCode, 3);
    // The \b keeps "step 30" or "Step 31" from matching.
    EXPECT_TRUE(std::regex_search(outcome.err, std::regex("[Ss]tep 3\\b"))) << outcome.err;
    EXPECT_NE(outcome.err.find("after step 2"), std::string::npos) << outcome.err;

    const RawRecord result(ReadFile(f.Path("out.miv")));
    EXPECT_TRUE(SameBits(result.SlotValue(Off::X, 1), 1));
    EXPECT_TRUE(SameBits(result.SlotValue(Off::X, 2), 1));
    const LibraryResult expected = RunInLibrary(start, LawKind::EGravons, 10);
    ASSERT_TRUE(expected.fault.has_value());
    // The tool's message must contain the library's own fault text for the same run.
    EXPECT_NE(outcome.err.find(expected.fault->Message()), std::string::npos) << outcome.err;
    EXPECT_TRUE(result.Bytes() == expected.bytes);

    // The trajectory holds the good frames 0, 1 and 2.
    const std::string xyz = ReadFile(f.Path("run.xyz"));
    // The spaces around step=N keep step=20 or step=30 from matching.
    EXPECT_NE(xyz.find(" step=2 "), std::string::npos);
    EXPECT_EQ(xyz.find(" step=3 "), std::string::npos);
}

TEST(RunInterrupted, CtrlCWritesTheStateReachedAndExits130) {
    TempFolder f;
    RawRecord start;
    start.AnnDistance(0.01L).Dt(0.0001L);
    start.Mivon(1, 5, 1.5L, 0.212L, 0.212L, -0.212L);
    start.Mivon(2, 5, 1.5L, 0.212L, 0.212L, 0.212L);
    start.Mivon(3, 5, 1.5L, -0.212L, 0.212L, 0.212L);
    start.Save(f.Path("in.miv"));

    // The step count is large so that the run is still going when it is interrupted.
    const Outcome outcome = InterruptCli(RunArgs(f, "e", 2000000000), f);
    ASSERT_EQ(outcome.exitCode, 130) << outcome.err;
    std::smatch match;
    ASSERT_TRUE(std::regex_search(outcome.err, match, std::regex("interrupted after step ([0-9]+)"))) << outcome.err;
    // The step that was reached is read from the message and then used to rerun the library, so
    // the file must match the count the tool reports.
    const int reached = std::stoi(match[1]);
    EXPECT_GE(reached, 1);

    const RawRecord result(ReadFile(f.Path("out.miv")));
    EXPECT_TRUE(result.Bytes() == RunInLibrary(start, LawKind::EGravons, reached).bytes);
}

namespace {

// Splits on any whitespace, so repeated spaces between columns give no empty words.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// Reads numbers with the C library's strtold rather than the tool's parser, so the checks show
// that the written text reads back to the same bits.
Extended Parse(const std::string& text) { return std::strtold(text.c_str(), nullptr); }

}  // namespace

TEST(RunTrajectory, FramesEveryKStepsWithExactValues) {
    TempFolder f;
    RawRecord start;
    start.AnnDistance(0.01L).Dt(0.001L);
    start.Mivon(1, 5, 1.5L, 0.1L, 0.2L, -0.3L, 1.0L / 3, 0, -2);
    start.Mivon(3, 2, 0.7L, -0.25L, 0.5L, 0.75L);
    // Slot 5 is dead, so each frame lists only slots 1, 3 and 7.
    start.Mivon(5, 9, 9, 9, 9, 9).Gravon(5, 0);
    // Values such as 1e-30 and -1e30 test that extreme magnitudes survive the text round trip
    // exactly.
    start.Mivon(7, 1, 1, 1e-30L, -1e30L, 0.5L, 0.5L);
    start.Save(f.Path("in.miv"));
    auto args = RunArgs(f, "p", 9);
    // With 9 steps and --every 3, frames fall on steps 0, 3, 6 and 9: four frames.
    args.insert(args.end(), {"--trajectory", f.Path("run.xyz").string(), "--every", "3"});

    const Outcome outcome = RunCli(args, f);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    const std::vector<std::string> lines = Lines(ReadFile(f.Path("run.xyz")));
    ASSERT_EQ(lines.size(), 4u * 5u);  // steps 0, 3, 6, 9; count, comment and three mivons each

    const RawRecord result(ReadFile(f.Path("out.miv")));
    const int slots[] = {1, 3, 7};
    for (int frame = 0; frame < 4; ++frame) {
        const std::size_t top = 5 * static_cast<std::size_t>(frame);
        EXPECT_EQ(lines[top], "3");
        const std::string prefix = "Properties=species:S:1:pos:R:3:id:I:1:vel:R:3:A:R:1:B:R:1 step=" +
                                   std::to_string(3 * frame) + " time=";
        // rfind(prefix, 0) == 0 tests that the line starts with the prefix.
        ASSERT_EQ(lines[top + 1].rfind(prefix, 0), 0u) << lines[top + 1];
        EXPECT_NE(lines[top + 1].find(" pbc=\"F F F\""), std::string::npos);
        const std::string time = Words(lines[top + 1].substr(prefix.size()))[0];
        // A frame's time is its step times dt; frame 2, for example, is 6 * 0.001.
        EXPECT_TRUE(SameBits(Parse(time), static_cast<Extended>(3 * frame) * 0.001L)) << time;

        // The first frame is the start, the last the final state, to the last bit.
        const RawRecord* state = frame == 0 ? &start : frame == 3 ? &result : nullptr;
        for (int m = 0; m < 3; ++m) {
            const std::vector<std::string> w = Words(lines[top + 2 + m]);
            // Ten words per line: species, three positions, the slot id, three velocities, A and
            // B, as the Properties header lists them.
            ASSERT_EQ(w.size(), 10u) << lines[top + 2 + m];
            EXPECT_EQ(w[0], "X");
            EXPECT_EQ(w[4], std::to_string(slots[m]));
            if (state == nullptr) continue;
            const std::pair<int, std::size_t> columns[] = {{1, Off::X}, {2, Off::Y}, {3, Off::Z}, {5, Off::V},
                                                           {6, Off::U}, {7, Off::W}, {8, Off::A}, {9, Off::B}};
            for (const auto& [column, field] : columns)
                EXPECT_TRUE(SameBits(Parse(w[column]), state->SlotValue(field, slots[m])))
                    << "frame " << frame << " slot " << slots[m] << " column " << column << ": " << w[column];
        }
    }
}

// A frame's step number and time beyond 32 bits are written whole.
TEST(RunTrajectory, StepNumbersBeyond32BitsAreWrittenWhole) {
    // The frame is built straight from a SimState, with no file or run. Gravon[1] = 1 makes slot 1
    // live, and the time is step times dt: 2147483648 * 0.5 = 1073741824, and 2^40 = 1099511627776
    // gives 549755813888.
    SimState sim{};
    sim.SlotCount = MaxSlots;
    sim.Dt = 0.5L;
    sim.Gravon[1] = 1;
    const std::string first = TrajectoryFrame(sim, StepNumber{2147483648});
    const std::string second = TrajectoryFrame(sim, StepNumber{1} << 40);
    EXPECT_NE(first.find(" step=2147483648 time=1073741824 "), std::string::npos) << first;
    EXPECT_NE(second.find(" step=1099511627776 time=549755813888 "), std::string::npos) << second;
}

TEST(RunTrajectory, AFailedRunLeavesTheOldFileAndNoLitter) {
    TempFolder f;
    MixedConfiguration().Save(f.Path("in.miv"));
    WriteFile(f.Path("run.xyz"), "old trajectory\n");
    WriteFile(f.Path("out.miv"), "old result");

    // The result's folder does not exist.
    auto args = RunArgs(f, "e", 5);
    // args[7] is the -o value; its folder does not exist, so the run must fail before touching
    // run.xyz.
    args[7] = f.Path("missing/out.miv").string();
    args.insert(args.end(), {"--trajectory", f.Path("run.xyz").string()});
    const Outcome outcome = RunCli(args, f);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_NE(outcome.err.find("missing/out.miv"), std::string::npos) << outcome.err;
    EXPECT_EQ(ReadFile(f.Path("run.xyz")), "old trajectory\n");

    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(f.Root())) names.push_back(entry.path().filename().string());
    // Directory order is unspecified, so the names are sorted before comparing. The exact list
    // shows that no temporary file was left behind.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"in.miv", "out.miv", "run.xyz"}));
}

// The trajectory is refused before any step, so the existing result keeps its old text.
TEST(RunTrajectory, AnUnwritableTrajectoryStopsBeforeTheRunAndTouchesNothing) {
    TempFolder f;
    MixedConfiguration().Save(f.Path("in.miv"));
    WriteFile(f.Path("out.miv"), "old result");
    auto args = RunArgs(f, "e", 5);
    args.insert(args.end(), {"--trajectory", f.Path("missing/run.xyz").string()});
    const Outcome outcome = RunCli(args, f);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_NE(outcome.err.find("missing/run.xyz"), std::string::npos) << outcome.err;
    EXPECT_EQ(ReadFile(f.Path("out.miv")), "old result");
}

// Every count is read in decimal, whatever its leading zeros: 010 is ten, 08 is eight.
TEST(RunCounts, WithLeadingZerosAreDecimal) {
    TempFolder f;
    ThreeMivons().Save(f.Path("in.miv"));
    // If these were read as octal, 010 would be eight; 005 and 02 read the same either way. Frames
    // at steps 0, 5 and 10 therefore prove decimal.
    const Outcome ten = RunCli({"run", f.Path("in.miv").string(), "--law", "e", "--steps", "010", "-o",
                                f.Path("ten.miv").string(), "--trajectory", f.Path("ten.xyz").string(), "--every",
                                "005", "--threads", "02", "--quiet"},
                               f);
    ASSERT_EQ(ten.exitCode, 0) << ten.err;
    EXPECT_TRUE(RawRecord(ReadFile(f.Path("ten.miv"))).Bytes() == RunInLibrary(ThreeMivons(), LawKind::EGravons, 10).bytes);
    const std::string frames = ReadFile(f.Path("ten.xyz"));
    std::vector<std::string> steps;
    const std::regex stepField(" step=([0-9]+) ");
    for (std::sregex_iterator it(frames.begin(), frames.end(), stepField), end; it != end; ++it)
        steps.push_back((*it)[1]);
    EXPECT_EQ(steps, (std::vector<std::string>{"0", "5", "10"}));

    // 08 is not a valid octal number, so a successful eight-step run also shows decimal reading.
    const Outcome eight = RunCli(
        {"run", f.Path("in.miv").string(), "--law", "e", "--steps", "08", "-o", f.Path("eight.miv").string(), "--quiet"}, f);
    ASSERT_EQ(eight.exitCode, 0) << eight.err;
    EXPECT_TRUE(RawRecord(ReadFile(f.Path("eight.miv"))).Bytes() == RunInLibrary(ThreeMivons(), LawKind::EGravons, 8).bytes);

    const Outcome rows =
        RunCli({"stats", f.Path("in.miv").string(), "--law", "e", "--steps", "012", "--every", "04", "--quiet"}, f);
    ASSERT_EQ(rows.exitCode, 0) << rows.err;
    std::vector<std::string> rowSteps;
    // The first CSV field of each line is kept, so the header gives "step". Read as decimal, 012
    // and 04 give rows 0, 4, 8 and 12; octal would give 0, 4 and 8.
    for (const std::string& line : Lines(rows.out)) rowSteps.push_back(line.substr(0, line.find(',')));
    EXPECT_EQ(rowSteps, (std::vector<std::string>{"step", "0", "4", "8", "12"}));

    const Outcome ring = RunCli({"new", f.Path("ring.miv").string(), "--figure", "ring", "--count", "010"}, f);
    ASSERT_EQ(ring.exitCode, 0) << ring.err;
    const RawRecord figure(ReadFile(f.Path("ring.miv")));
    int live = 0;
    // A slot counts as live when its gravon byte is nonzero. Ten live slots means 010 was read as
    // ten, not eight.
    for (int slot = 1; slot <= MaxSlots; ++slot) live += figure.Byte(Off::Gravon + slot - 1) != 0 ? 1 : 0;
    EXPECT_EQ(live, 10);
}
