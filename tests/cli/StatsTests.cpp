// kinetarium-cli stats: the run of `run`, written as the observables' CSV.

#include <gtest/gtest.h>

#include <csignal>
#include <regex>
#include <sstream>

#include "CliHarness.h"
#include "LibraryRun.h"
#include "core/NumberText.h"
#include "core/Observables.h"

using namespace clitest;

namespace {

// The library's table of a run: the start row, then every K-th step's row, up to the last good state.
class TableRows : public StopAfter {
public:
    // StepDone runs after each step and adds a row when the step count is a multiple of every_, so
    // every 7 gives rows at 7, 14 and onward. The start row is added by LibraryTable, not here.
    TableRows(LawKind law, StepNumber last, StepNumber every) : StopAfter(law, last), every_(every) {}
    void StepDone(SimState& sim) override {
        if (sim.StepCount % every_ == 0) table += ObservablesCsvLine(MeasureRow(sim, sim.StepCount));
    }
    // Starts as the header so the finished string has the same form as the tool's CSV.
    std::string table = ObservablesCsvHeader();

private:
    StepNumber every_;
};

std::string LibraryTable(const RawRecord& start, LawKind law, StepNumber steps, StepNumber every,
                         const LibraryOverrides& overrides = {}) {
    // The start state comes from the same record and overrides the tool gets, so any difference in
    // rows lies in the run itself.
    const std::unique_ptr<SimState> sim = StartInLibrary(start, overrides);
    TableRows hooks(law, steps, every);
    hooks.table += ObservablesCsvLine(MeasureRow(*sim, 0));
    sim->Stopped = false;
    RunLoop(*sim, hooks, 0);
    return hooks.table;
}

// The cells of a CSV line, empty ones included.
std::vector<std::string> Cells(const std::string& line) {
    // Starts with one empty cell. So "" gives one cell, "a,,b" gives "a", "" and "b", and a
    // trailing comma adds an empty last cell.
    std::vector<std::string> cells(1);
    for (const char c : line) {
        if (c == ',')
            cells.emplace_back();
        else
            cells.back() += c;
    }
    return cells;
}

class StatsUnderPairLaw : public ::testing::TestWithParam<LawCase> {};

}  // namespace

TEST_P(StatsUnderPairLaw, EqualsALibraryRunRowByRowOnStandardOutputAndInAFile) {
    TempFolder f;
    const RawRecord start = MixedConfiguration();
    start.Save(f.Path("in.miv"));
    const std::vector<std::string> args{"stats", f.Path("in.miv").string(), "--law", GetParam().name, "--steps", "300",
                                        "--every", "7", "--dt", "0.0005", "--ann", "on", "--quiet"};
    const Outcome printed = RunCli(args, f);
    ASSERT_EQ(printed.exitCode, 0) << printed.err;
    EXPECT_EQ(printed.err, "");

    const std::string expected =
        LibraryTable(start, GetParam().law, 300, 7, {*TextToNumber("0.0005", '.'), {}, std::uint8_t{1}});
    EXPECT_EQ(printed.out, expected);
    const std::vector<std::string> lines = Lines(printed.out);
    // Header, start row and rows at 7, 14, ..., 294: 1 + 1 + 42 = 44 lines.
    ASSERT_EQ(lines.size(), 1u + 1u + 300u / 7u);
    EXPECT_EQ(lines[0], "step,time,live,kinetic_energy,momentum_x,momentum_y,momentum_z,momentum,com_x,com_y,com_z,"
                        "max_speed,min_distance");
    EXPECT_EQ(Cells(lines[1])[0], "0");
    // 294 = 42 * 7, the last multiple of 7 not past step 300.
    EXPECT_EQ(Cells(lines.back())[0], "294");
    // The pair annihilated on the way.
    EXPECT_EQ(Cells(lines[1])[2], "5");
    EXPECT_EQ(Cells(lines.back())[2], "3");

    std::vector<std::string> toFile = args;
    toFile.insert(toFile.end(), {"-o", f.Path("table.csv").string()});
    const Outcome written = RunCli(toFile, f);
    ASSERT_EQ(written.exitCode, 0) << written.err;
    // With -o the table goes only to the file: nothing on standard output, and no other file in
    // the folder.
    EXPECT_EQ(written.out, "");
    EXPECT_EQ(ReadFile(f.Path("table.csv")), expected);
    EXPECT_EQ(f.Names(), (std::vector<std::string>{"in.miv", "table.csv"}));
}

INSTANTIATE_TEST_SUITE_P(Laws, StatsUnderPairLaw, ::testing::ValuesIn(PairLawCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StatsCells, AreEmptyWhereAValueDoesNotExist) {
    struct Case {
        const char* name;
        std::vector<int> live;
        std::vector<std::size_t> emptyCells;
    };
    // Columns 8 to 10 are the centre of mass, 12 the smallest distance.
    for (const Case& c : {Case{"none", {}, {8, 9, 10, 12}}, Case{"one", {3}, {12}}, Case{"two", {3, 4}, {}}}) {
        TempFolder f;
        RawRecord start;
        start.AnnDistance(0.01L).Dt(0.5L);
        // Each live mivon sits at x equal to its slot number, so the two of case "two" are 1
        // apart.
        for (const int slot : c.live) start.Mivon(slot, 5, 1.5L, slot, 0, 0, 1);
        start.Save(f.Path("in.miv"));
        // Law zero for 2 steps at the default every gives rows for steps 0, 1 and 2, hence 4 lines
        // with the header.
        const Outcome outcome = RunCli({"stats", f.Path("in.miv").string(), "--law", "zero", "--steps", "2"}, f);
        ASSERT_EQ(outcome.exitCode, 0) << c.name << outcome.err;
        const std::vector<std::string> lines = Lines(outcome.out);
        ASSERT_EQ(lines.size(), 4u) << c.name;
        for (std::size_t row = 1; row < lines.size(); ++row) {
            const std::vector<std::string> cells = Cells(lines[row]);
            // Thirteen cells in every row, empty ones included, one per header column. max_speed,
            // column 11, is filled even with no mivon.
            ASSERT_EQ(cells.size(), 13u) << c.name;
            EXPECT_EQ(cells[2], std::to_string(c.live.size()));
            for (std::size_t i = 0; i < cells.size(); ++i) {
                const bool empty = std::find(c.emptyCells.begin(), c.emptyCells.end(), i) != c.emptyCells.end();
                EXPECT_EQ(cells[i].empty(), empty) << c.name << " row " << row << " cell " << i;
            }
        }
    }
}

TEST(StatsRefusedStep, EndsTheTableAtTheLastGoodStateWithExitThree) {
    TempFolder f;
    const RawRecord start = MeetingPair();
    start.Save(f.Path("in.miv"));
    // The old table is there to show that it is replaced by this run's rows.
    WriteFile(f.Path("table.csv"), "old table\n");

    const Outcome outcome =
        RunCli({"stats", f.Path("in.miv").string(), "--law", "e", "--steps", "10", "-o", f.Path("table.csv").string()}, f);
    // Exit 3 for a refused step: the message names step 3 as the refused one and step 2 as the
    // last state kept, on a single line of standard error.
    EXPECT_EQ(outcome.exitCode, 3);
    EXPECT_TRUE(std::regex_search(outcome.err, std::regex("[Ss]tep 3\\b"))) << outcome.err;
    EXPECT_NE(outcome.err.find("after step 2"), std::string::npos) << outcome.err;
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;

    const std::string table = ReadFile(f.Path("table.csv"));
    // The library run stops at the same last good state, so its table, the header plus steps 0 to
    // 2, must match exactly.
    EXPECT_EQ(table, LibraryTable(start, LawKind::EGravons, 10, 1));
    const std::vector<std::string> lines = Lines(table);
    ASSERT_EQ(lines.size(), 4u);
    // The last row is the state with the two mivons at one place: the smallest distance is 0.
    EXPECT_EQ(Cells(lines.back())[0], "2");
    EXPECT_EQ(Cells(lines.back())[12], "0");
    EXPECT_EQ(f.Names(), (std::vector<std::string>{"in.miv", "table.csv"}));
}

TEST(StatsInterrupted, CtrlCKeepsTheRowsUpToTheStateReachedAndExits130) {
    TempFolder f;
    ThreeMivons().Save(f.Path("in.miv"));
    const Outcome outcome = InterruptCli({"stats", f.Path("in.miv").string(), "--law", "e", "--steps", EndlessSteps,
                                          "--every", "50", "-o", f.Path("table.csv").string(), "--quiet"},
                                         f);
    ASSERT_EQ(outcome.exitCode, 130) << outcome.err;
    std::smatch match;
    ASSERT_TRUE(std::regex_search(outcome.err, match, std::regex("interrupted after step ([0-9]+) \\(SIGINT\\)")))
        << outcome.err;
    // The step reached is taken from the message, and the library's table up to that step must
    // equal the file: rows stop at the state reached and none is lost.
    const StepNumber reached = std::stoll(match[1]);
    const std::string table = ReadFile(f.Path("table.csv"));
    EXPECT_EQ(table, LibraryTable(ThreeMivons(), LawKind::EGravons, reached, 50));
    EXPECT_EQ(f.Names(), (std::vector<std::string>{"in.miv", "table.csv"}));
}

TEST(StatsOutput, OverItsInputIsAUsageErrorAndTouchesNothing) {
    TempFolder f;
    ThreeMivons().Save(f.Path("in.miv"));
    const std::string input = ReadFile(f.Path("in.miv"));
    const Outcome outcome =
        RunCli({"stats", f.Path("in.miv").string(), "--law", "e", "--steps", "5", "-o", f.Path("in.miv").string()}, f);
    // A usage error: the input keeps its bytes and the folder holds nothing new.
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_NE(outcome.err.find("input file"), std::string::npos) << outcome.err;
    EXPECT_EQ(ReadFile(f.Path("in.miv")), input);
    EXPECT_EQ(f.Names(), std::vector<std::string>{"in.miv"});
}
