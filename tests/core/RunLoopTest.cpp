#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "core/RunLoop.h"
#include "reference/LiteralLaws.h"

namespace {

// Hooks that record what the loop shows them and stop the run after a given number of steps.
class ScriptedHooks : public RunHooks {
public:
    LawKind law = LawKind::AcceleratZero;
    int stopAfter = 1;
    std::vector<StepNumber> shownCounts;
    int pumps = 0;
    std::function<void(SimState&)> onPump;

    LawKind SelectedLaw() override { return law; }
    std::function<void(SimState&)> onStepDone;

    void StepDone(SimState& sim) override {
        shownCounts.push_back(sim.StepCount);
        if (onStepDone) onStepDone(sim);
    }
    void PumpEvents(SimState& sim) override {
        ++pumps;
        if (onPump) onPump(sim);
        if (pumps >= stopAfter) sim.Stopped = true;
    }
};

TEST(RunLoop, StopRequestedInThePumpEndsTheRunAfterThatStep) {
    SimState sim = EmptyState();
    PlaceMivon(sim, 1, 1, 1, 0, 0, 0, 1, 0, 0);
    ScriptedHooks hooks;
    hooks.stopAfter = 4;
    EXPECT_FALSE(RunLoop(sim, hooks, 0));
    EXPECT_EQ(hooks.shownCounts, (std::vector<StepNumber>{1, 2, 3, 4}));
    EXPECT_EQ(sim.StepCount, 4);
    EXPECT_TRUE(sim.Stopped);
}

TEST(RunLoop, CountContinuesFromThePreviousRun) {
    SimState sim = EmptyState();
    PlaceMivon(sim, 3, 1, 1, 0, 0, 0, 1, 0, 0);
    ScriptedHooks first;
    first.stopAfter = 2;
    RunLoop(sim, first, sim.StepCount);
    sim.Stopped = false;
    ScriptedHooks second;
    second.stopAfter = 3;
    RunLoop(sim, second, sim.StepCount);
    EXPECT_EQ(second.shownCounts, (std::vector<StepNumber>{3, 4, 5}));
    EXPECT_EQ(sim.StepCount, 5);
}

// A configuration that replaces the running one (from the pump, as New and Open do, or from a
// hook) counts its own steps from 0; the loop's counter does not carry the old count over.
TEST(RunLoop, AReplacedConfigurationCountsFromZero) {
    for (const bool fromPump : {true, false}) {
        SimState sim = EmptyState();
        PlaceMivon(sim, 1, 1, 1, 0, 0, 0, 1, 0, 0);
        ScriptedHooks hooks;
        hooks.stopAfter = 6;
        const auto replace = [&](SimState& s) {
            if (hooks.pumps == 3) ConfigurationReplaced(s);
        };
        if (fromPump) hooks.onPump = replace;
        else hooks.onStepDone = replace;
        EXPECT_FALSE(RunLoop(sim, hooks, 150));
        // From the pump after step 153; from the hook that shows step 154.
        const std::vector<StepNumber> expected =
            fromPump ? std::vector<StepNumber>{151, 152, 153, 1, 2, 3} : std::vector<StepNumber>{151, 152, 153, 154, 1, 2};
        EXPECT_EQ(hooks.shownCounts, expected) << (fromPump ? "from the pump" : "from a hook");
        EXPECT_EQ(sim.StepCount, expected.back());
    }
}

TEST(RunLoop, StepsAreCountedWithoutAnyLiveMivon) {
    SimState sim = EmptyState();
    ScriptedHooks hooks;
    hooks.law = LawKind::EGravons;
    hooks.stopAfter = 7;
    EXPECT_FALSE(RunLoop(sim, hooks, 100));
    EXPECT_EQ(sim.StepCount, 107);
}

// The count goes on past 32 bits without wrapping; a refused step there has its whole number.
TEST(RunLoop, CountGoesOnPastThirtyTwoBits) {
    const StepNumber starts[] = {std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::uint32_t>::max(),
                                 StepNumber{1} << 40};
    for (const StepNumber start : starts) {
        SimState sim = EmptyState();
        ScriptedHooks hooks;
        hooks.stopAfter = 2;
        EXPECT_FALSE(RunLoop(sim, hooks, start));
        EXPECT_EQ(hooks.shownCounts, (std::vector<StepNumber>{start + 1, start + 2})) << start;
        EXPECT_EQ(sim.StepCount, start + 2);

        // Two mivons at one place: the next step is refused.
        PlaceMivon(sim, 1, 1, 1, 0, 0, 0);
        PlaceMivon(sim, 2, 1, 1, 0, 0, 0);
        hooks.law = LawKind::EGravons;
        sim.Stopped = false;
        const auto fault = RunLoop(sim, hooks, sim.StepCount);
        ASSERT_TRUE(fault);
        EXPECT_EQ(fault->step, start + 3);
        EXPECT_EQ(fault->Message(), "Step " + std::to_string(start + 3) + ": mivons 1 and 2 are at one place");
        EXPECT_EQ(sim.StepCount, start + 2);
    }
}

TEST(RunLoop, FreeMotionMovesExactlyVelocityTimesDtPerStep) {
    SimState sim = EmptyState(0.1L);
    PlaceMivon(sim, 1, 1, 1, 0.3L, -2.0L, 7.0L, 1.0L / 3, -0.7L, 0);
    PlaceMivon(sim, 2, 1, 1, 0.3L, -2.0L, 7.0L, -1e-5L, 12.5L, -0.0L);  // at one place: no matter
    ScriptedHooks hooks;
    std::vector<SimState> seen;
    hooks.onPump = [&seen](SimState& s) { seen.push_back(s); };
    hooks.stopAfter = 25;
    const SimState start = sim;
    EXPECT_FALSE(RunLoop(sim, hooks, 0));
    ASSERT_EQ(seen.size(), 25u);
    for (int k : {1, 2}) {
        Extended x = start.X[k], y = start.Y[k], z = start.Z[k];
        for (const SimState& s : seen) {
            x += start.V[k] * start.Dt;
            y += start.U[k] * start.Dt;
            z += start.W[k] * start.Dt;
            ASSERT_TRUE(SameBits(s.X[k], x) && SameBits(s.Y[k], y) && SameBits(s.Z[k], z))
                << "slot " << k << " step " << s.StepCount;
            // Equal, not the same bits: adding the +0 acceleration turns a velocity of -0 into +0.
            ASSERT_TRUE(s.V[k] == start.V[k] && s.U[k] == start.U[k] && s.W[k] == start.W[k]);
        }
    }
}

TEST(RunLoop, LawAndDtChangedBetweenStepsApplyToTheNextStep) {
    std::mt19937_64 rng(17);
    SimState sim = RandomState(rng, 0.4, 6.0L, 0.001L);
    SimState literal = sim;
    ScriptedHooks hooks;
    hooks.law = LawKind::EGravons;
    hooks.stopAfter = 4;
    hooks.onPump = [&hooks](SimState& s) {
        hooks.law = hooks.pumps % 2 ? LawKind::SPGravons : LawKind::PGravons;
        s.Dt = s.Dt * 2;
    };
    RunLoop(sim, hooks, 0);
    Extended dt = literal.Dt;
    for (LawKind law : {LawKind::EGravons, LawKind::SPGravons, LawKind::PGravons, LawKind::SPGravons}) {
        literal.Dt = dt;
        LiteralAdvanceOneStep(literal, law);
        dt = dt * 2;
    }
    literal.Dt = dt;
    literal.StepCount = 4;
    literal.Stopped = true;
    EXPECT_EQ(FirstDifference(sim, literal), "");
}

TEST(RunLoop, RefusedStepStopsTheRunWithTheLastGoodState) {
    SimState sim = EmptyState(1.0L);
    // Under free motion slot 2 reaches slot 1 at step 3, which is harmless; then the law
    // switches to E and step 4 finds them at one place.
    PlaceMivon(sim, 1, 1, 1, 0, 0, 0);
    PlaceMivon(sim, 2, 1, 1, 3, 0, 0, -1, 0, 0);
    ScriptedHooks hooks;
    hooks.stopAfter = 1000;
    SimState lastShown;
    hooks.onPump = [&lastShown, &hooks](SimState& s) {
        if (s.StepCount == 3) hooks.law = LawKind::EGravons;
        lastShown = s;
    };
    const auto fault = RunLoop(sim, hooks, 0);
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->kind, StepFault::Kind::Coincident);
    EXPECT_EQ(fault->Message(), "Step 4: mivons 1 and 2 are at one place");
    EXPECT_TRUE(sim.Stopped);
    EXPECT_EQ(sim.StepCount, 3);
    EXPECT_EQ(hooks.shownCounts, (std::vector<StepNumber>{1, 2, 3}));
    lastShown.Stopped = true;
    EXPECT_EQ(FirstDifference(sim, lastShown), "");
}

// A fixed configuration run a fixed number of steps under each law gives a fixed hash of the
// state's bytes. The hashes below were computed once with the literal reference step (not with
// the engine), so they pin the engine's results to the literal laws and catch any change of
// operation order, of the math library's extended-precision functions or of the floating-point
// environment. They hold for x86-64 with glibc's expl/logl/sinl/cosl.
struct PinnedRun {
    LawKind law;
    std::uint64_t hash;
};

SimState PinnedConfiguration() {
    std::mt19937_64 rng(20240601);
    SimState sim = RandomState(rng, 0.7, 5.0L, 0.005L);
    sim.AnnOn = 1;
    sim.AnnDistance = 2.0L;  // a few pairs go under most laws
    return sim;
}

void PrintTo(const PinnedRun& run, std::ostream* os) {
    *os << LawName(run.law);
}

class Determinism : public ::testing::TestWithParam<PinnedRun> {};

// The same hashes from the threaded step, with its team at work whatever the live count.
TEST_P(Determinism, PinnedConfigurationGivesPinnedHash) {
    for (int threads : {1, 2, 3}) {
        ThreadedAccelerations team(threads, StepSharing::Always);
        SimState sim = PinnedConfiguration();
        for (int step = 1; step <= 200; ++step) {
            const auto fault = AdvanceOneStep(sim, GetParam().law, step, &team);
            ASSERT_FALSE(fault) << fault->Message();
        }
        EXPECT_EQ(StateHash(sim), GetParam().hash) << std::hex << StateHash(sim) << " on " << std::dec
                                                    << threads << " threads";
    }
}

INSTANTIATE_TEST_SUITE_P(AllLaws, Determinism,
                         ::testing::Values(PinnedRun{LawKind::EGravons, 0x706d77c36e4a0742ull},
                                           PinnedRun{LawKind::PGravons, 0x1ceb5ec2432bc4ccull},
                                           PinnedRun{LawKind::SEGravons, 0xe1ff5a9e6cc0ec82ull},
                                           PinnedRun{LawKind::SPGravons, 0xd422039f948ccd3full},
                                           PinnedRun{LawKind::AcceleratZero, 0xf0d06a30959e00d6ull}),
                         [](const auto& info) { return LawName(info.param.law); });

}  // namespace
