#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "core/RunLoop.h"
#include "core/ThreadedAccelerations.h"
#include "core/Timeline.h"

namespace {

// A run as the window makes it: the law read before every step, each step and its annihilations
// recorded, and between steps the changes a user makes through the event pump, each recorded as a
// change. A copy of the state after every step is kept to compare with.
class RecordingHooks : public RunHooks {
public:
    using Change = std::function<void(SimState&, LawKind&)>;
    RecordingHooks(Timeline& timeline, LawKind firstLaw, StepNumber last)
        : law(firstLaw), timeline_(timeline), last_(last) {}

    LawKind SelectedLaw() override { return law; }
    void Annihilated(const SimState& sim, const Annihilations& pairs) override {
        timeline_.RecordAnnihilations(sim.StepCount, pairs);
    }
    void StepDone(SimState& sim) override {
        timeline_.RecordStep(sim);
        states[sim.StepCount] = sim;
    }
    void PumpEvents(SimState& sim) override {
        if (const auto change = changes.find(sim.StepCount); change != changes.end()) {
            change->second(sim, law);
            timeline_.RecordChange(sim, law);
            states[sim.StepCount] = sim;
        }
        lawAfter[sim.StepCount] = law;
        if (sim.StepCount >= last_) sim.Stopped = true;
    }

    LawKind law;
    std::map<StepNumber, Change> changes;   // made after the step of their key
    std::map<StepNumber, SimState> states;  // the state shown after each step
    std::map<StepNumber, LawKind> lawAfter; // the law of the next step

private:
    Timeline& timeline_;
    StepNumber last_;
};

// Runs from sim's state and step to `last`, recording into the timeline.
void RecordRun(Timeline& timeline, SimState& sim, RecordingHooks& hooks, int threads) {
    hooks.states[sim.StepCount] = sim;
    hooks.lawAfter[sim.StepCount] = hooks.law;
    timeline.RunStarted(sim, hooks.law);
    sim.Stopped = false;
    const auto fault = RunLoop(sim, hooks, sim.StepCount, threads);
    ASSERT_FALSE(fault) << fault->Message();
    timeline.RunEnded(sim);
}

LawKind OtherLaw(LawKind law) {
    return law == LawKind::SEGravons ? LawKind::PGravons : LawKind::SEGravons;
}

// A state far from the one expected, so that whatever StateAt leaves alone shows up.
SimState Scrambled(const SimState& like) {
    std::mt19937_64 rng(77);
    SimState sim = RandomState(rng, 0.5, 3.0L, 0.25L);
    sim.Stopped = like.Stopped;
    sim.FileRec.Reserved = {9, 9, 9};
    return sim;
}

void ExpectStateAt(const Timeline& timeline, StepNumber step, const SimState& expected, LawKind expectedLaw,
                   ThreadedAccelerations* team, const std::string& where) {
    SimState restored = Scrambled(expected);
    const std::optional<LawKind> law = timeline.StateAt(step, restored, team);
    ASSERT_TRUE(law) << where << ": step " << step << " not restored";
    EXPECT_EQ(*law, expectedLaw) << where << ": step " << step;
    ASSERT_EQ(FirstDifference(restored, expected), "") << where << ": step " << step;
    EXPECT_EQ(restored.FileRec.Reserved, expected.FileRec.Reserved) << where << ": step " << step;
}

class StateAtEqualsTheRun : public ::testing::TestWithParam<std::tuple<LawKind, int>> {};

// A random cloud of 48 slots with annihilation on, unsynchronised working copies, flag bytes other
// than 1 and reserved bytes, run with a law change and a dt change in the middle (one of them on a
// periodic checkpoint's step); every step restored from the timeline equals the run's own state.
TEST_P(StateAtEqualsTheRun, AtEveryStep) {
    const auto [law, threads] = GetParam();
    std::mt19937_64 rng(2100);
    SimState sim = RandomState(rng, 0.9, 8.0L, 0.002L);
    sim.AnnOn = 1;
    sim.AnnDistance = 0.75L;
    for (int k = 2; k <= MaxSlots; k += 7) sim.UNew[k] -= 0.0625L;
    sim.FileRec.Reserved = {1, 2, 3};
    // A pair that meets after some dozen steps, whatever the draw.
    PlaceMivon(sim, 10, sim.A[9], sim.B[9], sim.X[9] + 1.0L, sim.Y[9], sim.Z[9] - 0.125L, sim.V[9] - 10, sim.U[9],
               sim.W[9]);
    sim.Gravon[9] = 1;

    Timeline timeline(TimelineLimits{std::size_t{64} << 20, 16});
    timeline.Start(sim, law);
    constexpr StepNumber Last = 200;
    RecordingHooks hooks(timeline, law, Last);
    hooks.changes[70] = [](SimState&, LawKind& l) { l = OtherLaw(l); };
    hooks.changes[128] = [](SimState& s, LawKind&) { s.Dt = 0.0015L; };
    RecordRun(timeline, sim, hooks, threads);
    ASSERT_EQ(timeline.LastStep(), Last);

    const auto annihilations = std::count_if(timeline.Events().begin(), timeline.Events().end(),
                                             [](const TimelineEvent& e) { return e.kind == TimelineEvent::Kind::Annihilation; });
    EXPECT_GT(annihilations, 0) << "the run annihilated nothing";
    for (const TimelineEvent& e : timeline.Events()) {
        ASSERT_EQ(e.kind, TimelineEvent::Kind::Annihilation);
        EXPECT_NE(hooks.states[e.step - 1].Gravon[e.first], 0);
        EXPECT_EQ(hooks.states[e.step].Gravon[e.first], 0);
        EXPECT_EQ(hooks.states[e.step].Gravon[e.second], 0);
    }

    ThreadedAccelerations team(threads, StepSharing::Always);
    const std::string where = LawName(law) + " on " + std::to_string(threads) + " threads";
    for (StepNumber step = 0; step <= Last; ++step)
        ExpectStateAt(timeline, step, hooks.states[step], hooks.lawAfter[step], threads > 1 ? &team : nullptr, where);
    SimState outside = sim;
    EXPECT_FALSE(timeline.StateAt(Last + 1, outside));
    EXPECT_FALSE(timeline.StateAt(-1, outside));
}

INSTANTIATE_TEST_SUITE_P(LawsAndThreads, StateAtEqualsTheRun,
                         ::testing::Combine(::testing::ValuesIn(AllLaws), ::testing::Values(1, 2)),
                         [](const auto& info) {
                             return LawName(std::get<0>(info.param)) + "_" + std::to_string(std::get<1>(info.param)) +
                                    "threads";
                         });

// Records plain steps of a state that does not change, up to `last`: the policy without physics.
void RecordStepsTo(Timeline& timeline, SimState& sim, StepNumber last) {
    while (sim.StepCount < last) {
        ++sim.StepCount;
        timeline.RecordStep(sim);
    }
}

// Counts what the timeline tells its observers.
class CountingObserver : public TimelineObserver {
public:
    void CheckpointAdded(const Timeline&, const CheckpointPtr&, const CheckpointPtr& replaced) override {
        ++added;
        if (replaced) ++replacedCount;
    }
    void Thinned(const Timeline& timeline) override {
        ++thinned;
        intervals.push_back(timeline.Interval());
    }
    void BranchDropped(const Timeline&, BranchId branch) override { dropped.push_back(branch); }
    void StepsCut(const Timeline&, StepNumber step) override { cuts.push_back(step); }

    int added = 0, replacedCount = 0, thinned = 0;
    std::vector<StepNumber> intervals, cuts;
    std::vector<BranchId> dropped;
};

// A state at rest recorded into a timeline with room for a given number of checkpoints and a first
// interval of 4, observed.
struct SmallTimeline {
    explicit SmallTimeline(std::size_t checkpoints) : timeline(TimelineLimits{checkpoints * Timeline::CheckpointCost(), 4}) {
        timeline.AddObserver(&observer);
        timeline.Start(sim, LawKind::AcceleratZero);
    }
    void StepTo(StepNumber last) { RecordStepsTo(timeline, sim, last); }

    SimState sim = EmptyState();
    CountingObserver observer;
    Timeline timeline;
};

// The largest distance from a step back to the checkpoint it replays from, over every step of the
// history.
StepNumber LongestReplay(const Timeline& timeline) {
    StepNumber longest = 0;
    const auto& checkpoints = timeline.Checkpoints();
    for (std::size_t i = 0; i < checkpoints.size(); ++i) {
        const StepNumber end = i + 1 < checkpoints.size() ? checkpoints[i + 1]->step - 1 : timeline.LastStep();
        longest = std::max(longest, end - checkpoints[i]->step);
    }
    return longest;
}

// The policy alone, without physics: a million recorded steps of a state that does not change,
// with a change by hand every 40 000 steps. The budget holds, no step lies more than 256 steps
// after a checkpoint, and no change is ever dropped.
TEST(TimelinePolicy, AMillionStepsStayWithinTheBudgetAndWithin256StepsOfACheckpoint) {
    SimState sim = EmptyState();
    PlaceMivon(sim, 1, 1, 1, 0, 0, 0);
    Timeline timeline;
    CountingObserver observer;
    timeline.AddObserver(&observer);
    timeline.Start(sim, LawKind::EGravons);
    std::vector<StepNumber> changes;
    constexpr StepNumber Steps = 1'000'000;
    for (StepNumber step = 1; step <= Steps; ++step) {
        sim.StepCount = step;
        timeline.RecordStep(sim);
        if (step % 40'000 == 7) {
            timeline.RecordChange(sim, LawKind::EGravons);
            changes.push_back(step);
        }
        if (step % 50'000 == 0) {
            ASSERT_LE(timeline.MemoryUsed(), timeline.Budget()) << "at step " << step;
            ASSERT_LE(LongestReplay(timeline), 256) << "at step " << step;
        }
    }
    EXPECT_LE(timeline.MemoryUsed(), timeline.Budget());
    EXPECT_LE(LongestReplay(timeline), 256);
    EXPECT_LE(timeline.Interval(), 256);
    EXPECT_GT(observer.thinned, 0) << "a million steps never filled the budget";
    // Each thinning doubled the interval.
    for (std::size_t i = 1; i < observer.intervals.size(); ++i) EXPECT_EQ(observer.intervals[i], 2 * observer.intervals[i - 1]);
    for (const CheckpointPtr& c : timeline.Checkpoints())
        if (IsDroppable(c->kind)) {
            EXPECT_EQ(c->step % timeline.Interval(), 0) << "step " << c->step;
        }
    for (StepNumber step : changes) {
        const CheckpointPtr c = timeline.CheckpointAtOrBefore(step);
        ASSERT_TRUE(c);
        EXPECT_EQ(c->step, step);
        EXPECT_EQ(c->kind, CheckpointKind::Change);
    }
    EXPECT_EQ(timeline.Checkpoints().front()->kind, CheckpointKind::Start);
}

// A thinning keeps every other droppable checkpoint: those on the doubled interval.
TEST(TimelinePolicy, AThinningDropsEveryOtherPeriodicCheckpoint) {
    SmallTimeline small(9);  // the start and 8 more
    const Timeline& timeline = small.timeline;
    small.StepTo(35);
    ASSERT_EQ(small.observer.thinned, 0);
    small.StepTo(36);
    ASSERT_EQ(small.observer.thinned, 1);
    std::vector<StepNumber> steps;
    for (const CheckpointPtr& c : timeline.Checkpoints()) steps.push_back(c->step);
    EXPECT_EQ(steps, (std::vector<StepNumber>{0, 8, 16, 24, 32}));
    EXPECT_EQ(timeline.Interval(), 8);
}

// A run with a meeting pair: the step that would divide by their zero distance is refused.
SimState MeetingPair() {
    SimState sim = EmptyState(0.5L);
    PlaceMivon(sim, 1, 0, 1, 0, 0, 0, 1);
    PlaceMivon(sim, 2, 0, 1, 2, 0, 0, -1);
    return sim;
}

TEST(TimelineRecording, ARefusedStepIsAnEventUntilAChangeMakesItStale) {
    SimState sim = MeetingPair();
    Timeline timeline;
    timeline.Start(sim, LawKind::EGravons);
    RecordingHooks hooks(timeline, LawKind::EGravons, 10);
    timeline.RunStarted(sim, hooks.law);
    sim.Stopped = false;
    const auto fault = RunLoop(sim, hooks, 0);
    ASSERT_TRUE(fault);
    timeline.RecordRefusal(*fault);
    timeline.RunEnded(sim);
    EXPECT_EQ(timeline.LastStep(), 2);
    ASSERT_EQ(timeline.Events().size(), 1u);
    const TimelineEvent& refusal = timeline.Events().front();
    EXPECT_EQ(refusal.kind, TimelineEvent::Kind::RefusedStep);
    EXPECT_EQ(RefusalOf(refusal).Message(), fault->Message());

    sim.V[2] = 0;
    sim.VNew[2] = 0;
    timeline.RecordChange(sim, LawKind::EGravons);
    EXPECT_TRUE(timeline.Events().empty());
}

// Two changes at one step leave one checkpoint there, the later one; the observers are told which
// one it replaced, so that an undo entry can keep it. The history's start stays its start.
TEST(TimelineRecording, AChangeReplacesTheCheckpointOfItsStep) {
    SimState sim = MeetingPair();
    Timeline timeline;
    CountingObserver observer;
    timeline.AddObserver(&observer);
    timeline.Start(sim, LawKind::EGravons);
    sim.Dt = 0.25L;
    timeline.RecordChange(sim, LawKind::EGravons);
    timeline.RecordChange(sim, LawKind::PGravons);
    ASSERT_EQ(timeline.Checkpoints().size(), 1u);
    EXPECT_EQ(timeline.Checkpoints().front()->kind, CheckpointKind::Start);
    EXPECT_EQ(timeline.Checkpoints().front()->law, LawKind::PGravons);
    EXPECT_EQ(observer.replacedCount, 2);
    // A run that starts under the same law adds no checkpoint.
    timeline.RunStarted(sim, LawKind::PGravons);
    EXPECT_EQ(timeline.Checkpoints().size(), 1u);
}

TEST(TimelineRecording, RecordingAwayFromTheLastStepIsRefused) {
    SimState sim = MeetingPair();
    Timeline timeline;
    EXPECT_THROW(timeline.RecordStep(sim), std::logic_error);
    timeline.Start(sim, LawKind::EGravons);
    sim.StepCount = 2;
    EXPECT_THROW(timeline.RecordStep(sim), std::logic_error);
    EXPECT_THROW(timeline.RecordChange(sim, LawKind::EGravons), std::logic_error);
    EXPECT_EQ(timeline.LastStep(), 0);
}

// Continuing from an earlier step discards the later steps; the discarded branch comes back
// exactly, and the one that replaced it can come back in turn.
TEST(TimelineBranches, ADiscardedBranchComesBackExactly) {
    std::mt19937_64 rng(21);
    SimState sim = RandomState(rng, 1.0, 8.0L, 0.002L);
    sim.AnnOn = 1;
    sim.AnnDistance = 0.75L;
    Timeline timeline(TimelineLimits{std::size_t{64} << 20, 16});
    CountingObserver observer;
    timeline.AddObserver(&observer);
    timeline.Start(sim, LawKind::EGravons);
    RecordingHooks first(timeline, LawKind::EGravons, 150);
    RecordRun(timeline, sim, first, 1);
    const std::size_t eventsOfFirst = timeline.Events().size();

    // Back to step 100 (not a checkpoint's step), another dt from there.
    const std::optional<BranchId> discarded = timeline.DiscardAfter(100);
    ASSERT_TRUE(discarded);
    EXPECT_EQ(observer.cuts, std::vector<StepNumber>{100});
    EXPECT_EQ(timeline.LastStep(), 100);
    EXPECT_EQ(timeline.BranchPoint(*discarded), 100);
    EXPECT_EQ(timeline.BranchLastStep(*discarded), 150);
    for (const TimelineEvent& e : timeline.Events()) EXPECT_LE(e.step, 100);
    ASSERT_TRUE(timeline.StateAt(100, sim));
    sim.Dt = 0.001L;
    timeline.RecordChange(sim, LawKind::EGravons);
    RecordingHooks second(timeline, LawKind::EGravons, 130);
    RecordRun(timeline, sim, second, 2);

    const std::optional<BranchId> replaced = timeline.SwapBranch(*discarded);
    ASSERT_TRUE(replaced);
    EXPECT_FALSE(timeline.HasBranch(*discarded));
    EXPECT_EQ(timeline.LastStep(), 150);
    EXPECT_EQ(timeline.Events().size(), eventsOfFirst);
    for (StepNumber step = 90; step <= 150; ++step)
        ExpectStateAt(timeline, step, first.states[step], LawKind::EGravons, nullptr, "the first branch back");

    ASSERT_TRUE(timeline.SwapBranch(*replaced));
    EXPECT_EQ(timeline.LastStep(), 130);
    for (StepNumber step = 100; step <= 130; ++step)
        ExpectStateAt(timeline, step, second.states[step], LawKind::EGravons, nullptr, "the second branch back");
    EXPECT_FALSE(timeline.DiscardAfter(130)) << "nothing after the last step to discard";
}

// Discarded branches count against the budget and go first, oldest first, when it is full.
TEST(TimelineBranches, AFullBudgetDropsTheOldestBranchFirst) {
    SmallTimeline small(12);
    Timeline& timeline = small.timeline;
    SimState& sim = small.sim;
    const CountingObserver& observer = small.observer;
    const auto stepTo = [&](StepNumber last) { small.StepTo(last); };
    stepTo(12);
    const BranchId older = *timeline.DiscardAfter(6);
    sim.StepCount = 6;
    stepTo(12);
    const BranchId newer = *timeline.DiscardAfter(6);
    sim.StepCount = 6;
    EXPECT_TRUE(timeline.HasBranch(older));
    EXPECT_TRUE(timeline.HasBranch(newer));
    stepTo(36);
    EXPECT_EQ(observer.dropped, std::vector<BranchId>{older});
    EXPECT_TRUE(timeline.HasBranch(newer));
    EXPECT_EQ(observer.thinned, 0) << "a branch should have gone before any checkpoint";
    stepTo(60);
    EXPECT_EQ(observer.dropped, (std::vector<BranchId>{older, newer}));
    EXPECT_LE(timeline.MemoryUsed(), timeline.Budget());
}

// Starting a new history forgets the old one and its branches.
TEST(TimelineBranches, ANewHistoryDropsTheBranches) {
    SmallTimeline small(100);
    Timeline& timeline = small.timeline;
    small.StepTo(5);
    const BranchId branch = *timeline.DiscardAfter(2);
    small.sim.StepCount = 0;
    timeline.Start(small.sim, LawKind::EGravons);
    EXPECT_EQ(small.observer.dropped, std::vector<BranchId>{branch});
    EXPECT_FALSE(timeline.SwapBranch(branch));
    EXPECT_EQ(timeline.LastStep(), 0);
    EXPECT_EQ(timeline.Checkpoints().size(), 1u);
}

}  // namespace

namespace {

std::vector<Checkpoint> CopiesOf(const Timeline& timeline) {
    std::vector<Checkpoint> copies;
    for (const CheckpointPtr& c : timeline.Checkpoints()) copies.push_back(*c);
    return copies;
}

// A replay of a history with changes by hand finds nothing to differ; a changed periodic
// checkpoint, an annihilation that did not happen and a refusal that would not are each found at
// their step.
TEST(TimelineVerification, FindsTheFirstStepThatDiffers) {
    std::mt19937_64 rng(2100);
    SimState sim = RandomState(rng, 0.9, 8.0L, 0.002L);
    sim.AnnOn = 1;
    sim.AnnDistance = 0.75L;
    PlaceMivon(sim, 10, sim.A[9], sim.B[9], sim.X[9] + 1.0L, sim.Y[9], sim.Z[9] - 0.125L, sim.V[9] - 10, sim.U[9],
               sim.W[9]);
    sim.Gravon[9] = 1;
    Timeline timeline(TimelineLimits{std::size_t{64} << 20, 16});
    timeline.Start(sim, LawKind::EGravons);
    RecordingHooks hooks(timeline, LawKind::EGravons, 100);
    hooks.changes[40] = [](SimState& s, LawKind& l) {
        l = LawKind::SPGravons;
        s.V[3] = 0;  // an edit that leaves the working copy as it was
    };
    hooks.changes[64] = [](SimState& s, LawKind&) { s.Dt = 0.001L; };
    RecordRun(timeline, sim, hooks, 2);
    ThreadedAccelerations team(2, StepSharing::Always);
    const std::vector<Checkpoint> checkpoints = CopiesOf(timeline);
    const std::vector<TimelineEvent> events = timeline.Events();
    ASSERT_FALSE(events.empty());
    ASSERT_GT(events.front().step, 1);
    EXPECT_FALSE(FindDivergence(checkpoints, events, timeline.LastStep(), &team));

    std::vector<Checkpoint> changed = checkpoints;
    const auto periodic = std::find_if(changed.begin() + 1, changed.end(), [](const Checkpoint& c) {
        return c.kind == CheckpointKind::Periodic && c.step > 64;
    });
    ASSERT_NE(periodic, changed.end());
    periodic->XNew[5] = periodic->XNew[5] * 2;
    auto divergence = FindDivergence(changed, events, timeline.LastStep(), &team);
    ASSERT_TRUE(divergence);
    EXPECT_EQ(divergence->step, periodic->step) << divergence->what;

    std::vector<TimelineEvent> moved = events;
    moved.front().step -= 1;
    divergence = FindDivergence(checkpoints, moved, timeline.LastStep(), nullptr);
    ASSERT_TRUE(divergence);
    EXPECT_EQ(divergence->step, events.front().step - 1) << divergence->what;

    std::vector<TimelineEvent> refused = events;
    TimelineEvent refusal;
    refusal.kind = TimelineEvent::Kind::RefusedStep;
    refusal.step = timeline.LastStep() + 1;
    refusal.first = 1;
    refused.push_back(refusal);
    divergence = FindDivergence(checkpoints, refused, timeline.LastStep(), nullptr);
    ASSERT_TRUE(divergence);
    EXPECT_EQ(divergence->step, timeline.LastStep() + 1);
}

}  // namespace
