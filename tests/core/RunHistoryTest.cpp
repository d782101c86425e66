#include <algorithm>
#include <map>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "core/Observables.h"
#include "core/ConfigurationSnapshot.h"
#include "core/RunHistory.h"
#include "core/RunLoop.h"

namespace {

// A cloud of 48 slots, annihilation on, with a pair that meets after some dozen steps.
SimState Cloud() {
    std::mt19937_64 rng(2121);
    SimState sim = RandomState(rng, 0.6, 8.0L, 0.002L);
    sim.AnnOn = 1;
    sim.AnnDistance = 0.75L;
    PlaceMivon(sim, 10, sim.A[9], sim.B[9], sim.X[9] + 1.0L, sim.Y[9], sim.Z[9] - 0.125L, sim.V[9] - 10, sim.U[9],
               sim.W[9]);
    sim.Gravon[9] = 1;
    return sim;
}

// A run as the window records it: each step with its annihilations, and changes between steps.
struct RecordedRun {
    RunHistory history;
    SimState sim;
    LawKind law = LawKind::EGravons;
    std::map<StepNumber, SimState> states;
    std::map<StepNumber, LawKind> lawAfter;

    explicit RecordedRun(SimState start, std::size_t observableRows = ObservableHistory::DefaultLimit)
        : history(1, TimelineLimits{std::size_t{64} << 20, 16}, observableRows), sim(start) {
        history.Start(sim, law);
        Keep();
    }
    void Keep() {
        states[sim.StepCount] = sim;
        lawAfter[sim.StepCount] = law;
    }
    void Steps(StepNumber count) {
        history.RunStarted(sim, law);
        Annihilations pairs;
        for (StepNumber i = 0; i < count; ++i) {
            const StepNumber next = sim.StepCount + 1;
            ASSERT_FALSE(AdvanceOneStep(sim, law, next, nullptr, &pairs));
            sim.StepCount = next;
            if (pairs.count > 0) history.Annihilated(next, pairs);
            history.StepMade(sim);
            Keep();
        }
        history.RunEnded(sim);
    }
    void ChangeLaw(LawKind to) {
        law = to;
        history.Changed(sim, law);
        Keep();
    }
    void ChangeDt(Extended dt) {
        sim.Dt = dt;
        history.Changed(sim, law);
        Keep();
    }
};

// The bits of the values a row shows.
void ExpectSameRow(const ObservableRow& a, const ObservableRow& b) {
    EXPECT_EQ(a.step, b.step);
    EXPECT_TRUE(SameBits(a.time, b.time)) << "step " << a.step;
    EXPECT_EQ(a.values.live, b.values.live) << "step " << a.step;
    EXPECT_TRUE(SameBits(a.values.kineticEnergy, b.values.kineticEnergy)) << "step " << a.step;
    EXPECT_TRUE(SameBits(a.values.momentumLength, b.values.momentumLength)) << "step " << a.step;
    ASSERT_EQ(a.values.minDistance.has_value(), b.values.minDistance.has_value()) << "step " << a.step;
    if (a.values.minDistance) {
        EXPECT_TRUE(SameBits(*a.values.minDistance, *b.values.minDistance)) << "step " << a.step;
    }
}

// The run used by most cases: a law change and a dt change between its steps.
RecordedRun& ARunWithChanges(RecordedRun& run) {
    run.Steps(40);
    run.ChangeLaw(LawKind::SEGravons);
    run.Steps(50);
    run.ChangeDt(0.0015L);
    run.Steps(60);
    return run;
}

TEST(RunHistory, ShowsEveryStepExactlyWithTheLawInForce) {
    RecordedRun run(Cloud());
    ARunWithChanges(run);
    RunHistory& history = run.history;
    ASSERT_EQ(history.Last(), 150);
    ASSERT_FALSE(history.History().Events().empty()) << "the run annihilated nothing";
    SimState shown = run.sim;
    // Jumps back and forth, and single steps on, which go from the state shown.
    std::vector<StepNumber> steps = {0, 150, 39, 40, 41, 90, 91, 7, 8, 9, 10, 11, 89, 90, 91, 92, 149, 150};
    std::mt19937_64 rng(5);
    for (int i = 0; i < 40; ++i) steps.push_back(static_cast<StepNumber>(rng() % 151));
    for (const StepNumber step : steps) {
        const auto law = history.Show(step, shown);
        ASSERT_TRUE(law) << "step " << step;
        EXPECT_EQ(*law, run.lawAfter[step]) << "step " << step;
        ASSERT_EQ(FirstDifference(shown, run.states[step]), "") << "step " << step;
        EXPECT_EQ(history.Shown(), step);
        EXPECT_TRUE(history.Holds(shown));
        EXPECT_EQ(history.AtLast(), step == 150);
    }
    EXPECT_FALSE(history.Show(151, shown));
    EXPECT_FALSE(history.Show(-1, shown));
}

TEST(RunHistory, ADragShowsTheNearestCheckpointAtOnce) {
    RecordedRun run(Cloud());
    ARunWithChanges(run);
    SimState shown = run.sim;
    for (const StepNumber step : {StepNumber(0), StepNumber(15), StepNumber(16), StepNumber(47), StepNumber(95),
                                  StepNumber(150), StepNumber(400)}) {
        const auto at = run.history.ShowCheckpoint(step, shown);
        ASSERT_TRUE(at);
        EXPECT_EQ(*at, run.history.History().CheckpointAtOrBefore(std::min<StepNumber>(step, 150))->step);
        EXPECT_LE(*at, step);
        EXPECT_EQ(FirstDifference(shown, run.states[*at]), "") << "step " << step;
    }
}

TEST(RunHistory, HoldsTellsAStateChangedBehindItsBack) {
    RecordedRun run(Cloud());
    run.Steps(20);
    EXPECT_TRUE(run.history.Holds(run.sim));
    SimState changed = run.sim;
    changed.V[9] += 1;
    EXPECT_FALSE(run.history.Holds(changed));
    SimState otherStep = run.sim;
    otherStep.StepCount = 3;
    EXPECT_FALSE(run.history.Holds(otherStep));
    run.history.Stop();
    EXPECT_FALSE(run.history.Holds(run.sim));
}

// Every step from the start has its row, measured on the state of that step; a change replaces
// the row of its step (here the time, which the dt makes).
TEST(RunHistory, KeepsTheObservablesOfEveryStepFromTheStart) {
    RecordedRun run(Cloud());
    std::vector<ObservableRow> added;
    run.history.rowAdded = [&](const ObservableRow& row) { added.push_back(row); };
    ARunWithChanges(run);
    const std::vector<ObservableRow> rows = run.history.Observables().Rows();
    ASSERT_EQ(rows.size(), 151u);
    for (StepNumber n = 0; n <= 150; ++n) ExpectSameRow(rows[std::size_t(n)], MeasureRow(run.states[n], n));
    EXPECT_EQ(added.size(), 150u);  // one for each step; the first came with the start
    EXPECT_TRUE(run.history.ObservablesComplete());
    // The change at step 90 replaced the time of its row.
    EXPECT_TRUE(SameBits(rows[90].time, 90 * 0.0015L));
}

class DiscardingAfterAStep : public ::testing::TestWithParam<StepNumber> {};

// Going on from an earlier step discards the later steps and their rows; the rows kept, a bucket
// cut short measured again, hold the extremes of every curve up to the step, and new steps follow.
TEST_P(DiscardingAfterAStep, KeepsTheRowsUpToIt) {
    const StepNumber cut = GetParam();
    RecordedRun run(Cloud(), 64);
    run.Steps(1200);
    ASSERT_GT(run.history.Observables().RowsPerBucket(), 4);
    SimState shown = run.sim;
    ASSERT_TRUE(run.history.Show(cut, shown));
    int replaced = 0;
    run.history.rowsReplaced = [&] { ++replaced; };
    ASSERT_TRUE(run.history.DiscardAfterShown());
    EXPECT_EQ(replaced, 1);
    EXPECT_EQ(run.history.Last(), cut);
    EXPECT_TRUE(run.history.AtLast());
    EXPECT_TRUE(run.history.ObservablesComplete());
    const std::vector<ObservableRow> rows = run.history.Observables().Rows();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back().step, cut);
    for (std::size_t i = 1; i < rows.size(); ++i) ASSERT_LT(rows[i - 1].step, rows[i].step);
    for (const Curve curve : AllCurves) {
        std::optional<Extended> low, high;
        for (StepNumber n = 0; n <= cut; ++n) {
            const auto v = CurveValue(MeasureRow(run.states[n], n), curve);
            if (!v) continue;
            if (!low || *v < *low) low = v;
            if (!high || *v > *high) high = v;
        }
        std::optional<Extended> keptLow, keptHigh;
        for (const ObservableRow& row : rows) {
            const auto v = CurveValue(row, curve);
            if (!v) continue;
            if (!keptLow || *v < *keptLow) keptLow = v;
            if (!keptHigh || *v > *keptHigh) keptHigh = v;
        }
        EXPECT_EQ(keptLow, low) << static_cast<int>(curve);
        EXPECT_EQ(keptHigh, high) << static_cast<int>(curve);
    }
    // The run goes on from the step, with another law.
    run.sim = shown;
    run.law = LawKind::PGravons;
    run.Steps(30);
    EXPECT_EQ(run.history.Observables().LastStep(), cut + 30);
    SimState again = run.sim;
    ASSERT_TRUE(run.history.Show(cut + 10, again));
    SimState expected = shown;
    ASSERT_FALSE(Replay(expected, LawKind::PGravons, cut + 10, nullptr));
    EXPECT_EQ(FirstDifference(again, expected), "");
}

INSTANTIATE_TEST_SUITE_P(Steps, DiscardingAfterAStep, ::testing::Values(0, 1, 63, 64, 500, 777, 1199));

// A history read from a file shows its last step at once; its observables are measured by
// replaying it, a few steps at a time, and come out as those of the run that made it. A run that
// goes on meanwhile adds its steps' rows once the earlier ones are measured.
TEST(RunHistory, AHistoryReadBackIsMeasuredByReplayingIt) {
    RecordedRun run(Cloud());
    ARunWithChanges(run);
    std::vector<Checkpoint> checkpoints;
    for (const CheckpointPtr& c : run.history.History().Checkpoints()) checkpoints.push_back(*c);

    RunHistory read(1, TimelineLimits{std::size_t{64} << 20, 16});
    SimState shown = Cloud();
    shown.StepCount = 3;
    const auto law = read.Load(checkpoints, run.history.History().Events(), 150, shown);
    ASSERT_TRUE(law);
    EXPECT_EQ(*law, LawKind::SEGravons);
    EXPECT_EQ(FirstDifference(shown, run.states[150]), "");
    EXPECT_EQ(read.Shown(), 150);
    EXPECT_FALSE(read.ObservablesComplete());
    EXPECT_TRUE(read.Observables().Empty());

    // A few steps of a run before the rows are measured: theirs wait.
    Annihilations pairs;
    for (StepNumber next = 151; next <= 155; ++next) {
        ASSERT_FALSE(AdvanceOneStep(shown, LawKind::SEGravons, next, nullptr, &pairs));
        shown.StepCount = next;
        read.StepMade(shown);
    }
    int turns = 0;
    while (!read.ObservablesComplete()) {
        int measured = 0;
        read.MeasureSome([&] { return ++measured == 7; });
        ++turns;
    }
    EXPECT_GE(turns, 156 / 7);
    const std::vector<ObservableRow> rows = read.Observables().Rows();
    const std::vector<ObservableRow> made = run.history.Observables().Rows();
    ASSERT_EQ(rows.size(), 156u);
    for (std::size_t n = 0; n <= 150; ++n) ExpectSameRow(rows[n], made[n]);
    EXPECT_EQ(rows.back().step, 155);
    ExpectSameRow(rows.back(), MeasureRow(shown, 155));
}

// A history whose last step does not replay is refused, and changes nothing.
TEST(RunHistory, AHistoryWhoseLastStepDoesNotReplayIsRefused) {
    RecordedRun run(Cloud());
    run.Steps(20);
    std::vector<Checkpoint> checkpoints;
    for (const CheckpointPtr& c : run.history.History().Checkpoints()) checkpoints.push_back(*c);
    // Two live mivons at one place in the last checkpoint: the step after it is refused.
    Checkpoint& last = checkpoints.back();
    ASSERT_EQ(last.step, 20);
    const int a = 9, b = 10;
    last.X[b] = last.XNew[b] = last.X[a];
    last.Y[b] = last.YNew[b] = last.Y[a];
    last.Z[b] = last.ZNew[b] = last.Z[a];
    last.Gravon[a] = last.Gravon[b] = 1;

    RecordedRun other(Cloud());
    other.Steps(5);
    SimState shown = other.sim;
    const SimState before = shown;
    EXPECT_FALSE(other.history.Load(checkpoints, {}, 21, shown));
    EXPECT_EQ(FirstDifference(shown, before), "");
    EXPECT_EQ(other.history.Last(), 5);
    EXPECT_EQ(other.history.Observables().Count(), 6u);
    // Up to the checkpoint itself it is a history.
    EXPECT_TRUE(other.history.Load(checkpoints, {}, 20, shown));
}

}  // namespace

// Putting a state back: a move where the history holds it, a change at the last step where it
// holds another, and a history of its own anywhere else; each leaves the state to the bit.
TEST(RunHistory, RestorePutsAStateBackWithTheLeastChange) {
    RecordedRun run(Cloud());
    ARunWithChanges(run);
    RunHistory& history = run.history;
    SimState shown = run.sim;

    const Checkpoint at60 = TakeCheckpoint(run.states[60], run.lawAfter[60], CheckpointKind::Change);
    EXPECT_EQ(history.Restore(at60, shown), RunHistory::Restored::Moved);
    EXPECT_EQ(FirstDifference(shown, run.states[60]), "");
    EXPECT_EQ(history.Shown(), 60);
    EXPECT_EQ(history.Last(), 150);

    // Another state at the last step: recorded there as a change.
    SimState edited = run.states[150];
    edited.X[3] = 0.5L;
    const Checkpoint changed = TakeCheckpoint(edited, LawKind::PGravons, CheckpointKind::Change);
    EXPECT_EQ(history.Restore(changed, shown), RunHistory::Restored::Changed);
    EXPECT_EQ(FirstDifference(shown, edited), "");
    EXPECT_EQ(history.Last(), 150);
    EXPECT_EQ(history.LawInForce(), LawKind::PGravons);
    SimState again = run.sim;
    ASSERT_TRUE(history.Show(150, again));
    EXPECT_EQ(FirstDifference(again, edited), "");

    // Another state at an earlier step: a history of its own from there.
    SimState earlier = run.states[30];
    earlier.V[5] = 1;
    const Checkpoint elsewhere = TakeCheckpoint(earlier, LawKind::EGravons, CheckpointKind::Change);
    EXPECT_EQ(history.Restore(elsewhere, shown), RunHistory::Restored::Restarted);
    EXPECT_EQ(FirstDifference(shown, earlier), "");
    EXPECT_EQ(history.First(), 30);
    EXPECT_EQ(history.Last(), 30);
}

// Steps set aside come back in place of those made after the branch point, which are kept in
// turn; the observables follow whichever steps are there.
TEST(RunHistory, ABranchSwappedBackBringsItsStepsAndObservables) {
    RecordedRun run(Cloud());
    ARunWithChanges(run);
    RunHistory& history = run.history;
    SimState shown = run.sim;
    ASSERT_TRUE(history.Show(70, shown));
    const std::optional<BranchId> aside = history.DiscardAfter(70);
    ASSERT_TRUE(aside);
    EXPECT_EQ(history.Last(), 70);
    EXPECT_FALSE(history.DiscardAfter(70));
    // A few other steps from step 70, under another law.
    history.RunStarted(shown, LawKind::AcceleratZero);
    for (StepNumber step = 71; step <= 75; ++step) {
        ASSERT_FALSE(AdvanceOneStep(shown, LawKind::AcceleratZero, step));
        shown.StepCount = step;
        history.StepMade(shown);
    }
    history.RunEnded(shown);
    const SimState other = shown;

    const auto back = history.SwapBranch(*aside);
    ASSERT_TRUE(back && back->kept);
    EXPECT_FALSE(history.History().HasBranch(*aside));
    EXPECT_EQ(history.Last(), 150);
    EXPECT_EQ(history.Shown(), 70);
    history.MeasureSome([] { return false; });
    ASSERT_TRUE(history.ObservablesComplete());
    EXPECT_EQ(history.Observables().LastStep(), 150);
    for (const StepNumber step : {StepNumber(71), StepNumber(120), StepNumber(150)}) {
        ASSERT_TRUE(history.Show(step, shown));
        EXPECT_EQ(FirstDifference(shown, run.states[step]), "") << "step " << step;
    }
    // And the other way again.
    ASSERT_TRUE(history.SwapBranch(*back->kept));
    EXPECT_EQ(history.Last(), 75);
    EXPECT_EQ(history.Shown(), 70);
    ASSERT_TRUE(history.Show(75, shown));
    EXPECT_EQ(FirstDifference(shown, other), "");
    EXPECT_FALSE(history.SwapBranch(*aside));
}

// A snapshot shares a checkpoint that holds its very state, and copies one that does not; put
// back, it gives the state, the names and the spiral flag again.
TEST(ConfigurationSnapshot, SharesTheTimelinesCheckpointAndPutsEverythingBack) {
    SimState sim = Cloud();
    sim.ConfigName = "cloud.miv";
    sim.ConfigNameHasFile = true;
    sim.Gravon[40] = 9;  // a flag byte as it is held
    const CheckpointPtr same = std::make_shared<const Checkpoint>(TakeCheckpoint(sim, LawKind::SPGravons, CheckpointKind::RunEnd));
    const ConfigurationSnapshot shared = TakeSnapshot(sim, LawKind::SPGravons, same);
    EXPECT_EQ(shared.state, same);
    const ConfigurationSnapshot otherLaw = TakeSnapshot(sim, LawKind::EGravons, same);
    EXPECT_NE(otherLaw.state, same);
    EXPECT_FALSE(SameSnapshot(shared, otherLaw));

    SimState changed = sim;
    changed.X[2] = -4;
    changed.Gravon[40] = 1;
    changed.ConfigName = "other";
    changed.ConfigNameHasFile = false;
    changed.SpiralMode = true;
    changed.StepCount = 99;
    PutSnapshot(shared, changed);
    EXPECT_EQ(FirstDifference(changed, sim), "");
    EXPECT_EQ(changed.Gravon[40], 9);
    EXPECT_EQ(changed.ConfigName, "cloud.miv");
    EXPECT_TRUE(changed.ConfigNameHasFile);
    EXPECT_FALSE(changed.SpiralMode);
}
