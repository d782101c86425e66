#include <algorithm>
#include <cfenv>
#include <cmath>
#include <random>
#include <string>
#include <tuple>

#include <gtest/gtest.h>
#include <sched.h>

#include "EngineTestSupport.h"
#include "core/RunLoop.h"
#include "core/ThreadedAccelerations.h"
#include "reference/LiteralLaws.h"

namespace {

// The first CPU of a mask, alone.
cpu_set_t FirstCpuOf(const cpu_set_t& mask) {
    int first = 0;
    while (!CPU_ISSET(first, &mask)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    return one;
}

int LiveCount(const SimState& sim) {
    return static_cast<int>(std::count_if(sim.Gravon.begin() + 1, sim.Gravon.end(), [](FlagByte f) { return f != 0; }));
}

// The team shares every step here, whatever the live count.
class ThreadedAgainstOneThread : public ::testing::TestWithParam<std::tuple<LawKind, int>> {};

// Hundreds of steps of random configurations, the threaded step side by side with the one-thread
// step, every field compared byte for byte after every step; the literal reference follows the
// first steps of each configuration. Between steps the test does what a user can do during a
// run: change a B (the split of the work depends on which B are equal), revive a slot, move a
// working copy away from its shown value.
TEST_P(ThreadedAgainstOneThread, EveryValueOfEveryStepIsIdentical) {
    const auto [law, threads] = GetParam();
    ThreadedAccelerations team(threads, StepSharing::Always);
    ASSERT_EQ(team.Threads(), threads);
    std::mt19937_64 rng(9000 + 10 * static_cast<int>(law) + threads);
    constexpr int Configurations = 4, StepsEach = 80, LiteralSteps = 6;
    int steps = 0, annihilated = 0, fullSteps = 0;
    for (int config = 0; config < Configurations; ++config) {
        SimState threaded = RandomState(rng, config == 3 ? 0.6 : 1.0, 8.0L, 0.002L);
        for (int k = 2; k <= MaxSlots; k += 7) threaded.UNew[k] -= 0.0625L;  // unsynchronised
        if (config != 1) {
            threaded.AnnOn = 1;
            threaded.AnnDistance = config == 0 ? 2.5L : 0.75L;
            // A pair that goes at once, whatever the draw.
            PlaceMivon(threaded, 10, threaded.A[9], threaded.B[9], threaded.X[9] + 0.125L, threaded.Y[9],
                       threaded.Z[9] - 0.125L);
            threaded.Gravon[9] = 1;
        }
        SimState oneThread = threaded, literal = threaded;
        for (int step = 1; step <= StepsEach; ++step) {
            if (step == StepsEach / 2) {
                for (SimState* s : {&threaded, &oneThread, &literal}) {
                    s->B[5] = s->B[6];
                    s->B[40] = 0.25L;
                    s->Gravon[3] = 1;
                    s->XNew[11] += 0.5L;
                }
            }
            const int liveBefore = LiveCount(threaded);
            fullSteps += liveBefore == MaxSlots;
            const auto fault = AdvanceOneStep(threaded, law, step, &team);
            ASSERT_FALSE(fault) << fault->Message();
            ASSERT_FALSE(AdvanceOneStep(oneThread, law, step));
            const std::string diff = FirstDifference(threaded, oneThread);
            ASSERT_TRUE(diff.empty()) << LawName(law) << " on " << threads << " threads, configuration "
                                      << config << ", step " << step << ": " << diff;
            if (step <= LiteralSteps) {
                LiteralAdvanceOneStep(literal, law);
                ASSERT_EQ(FirstDifference(threaded, literal), "")
                    << "literal, configuration " << config << ", step " << step;
            }
            annihilated += liveBefore - LiveCount(threaded);
            ++steps;
        }
    }
    EXPECT_EQ(steps, Configurations * StepsEach);
    EXPECT_GT(fullSteps, 0) << "no step with 48 live mivons";
    EXPECT_GT(annihilated, 0) << "no configuration exercised annihilation";
}

INSTANTIATE_TEST_SUITE_P(LawsAndThreads, ThreadedAgainstOneThread,
                         ::testing::Combine(::testing::ValuesIn(AllLaws), ::testing::Values(1, 2, 3)),
                         [](const auto& info) {
                             return LawName(std::get<0>(info.param)) + "_" + std::to_string(std::get<1>(info.param)) +
                                    "Threads";
                         });

// The accelerations alone, for live counts from none to all, with dead slots in between: every
// way of cutting the pairs and the slots between the threads, including slices left empty.
class ThreadedLiveCounts : public ::testing::TestWithParam<int> {};

TEST_P(ThreadedLiveCounts, AccelerationsEqualTheOneThreadSums) {
    const int threads = GetParam();
    ThreadedAccelerations team(threads, StepSharing::Always);
    std::mt19937_64 rng(77);
    for (LawKind law : AllLaws)
        for (int live = 0; live <= MaxSlots; ++live) {
            SimState sim = RandomState(rng, 1.0, 10.0L, 0.001L);
            // Kill slots at random until `live` remain.
            while (LiveCount(sim) > live) sim.Gravon[1 + rng() % MaxSlots] = 0;
            Accelerations threaded, oneThread;
            team.Compute(sim, law, threaded);
            ComputeAccelerations(sim, law, oneThread);
            ASSERT_TRUE(SameBits(threaded.X, oneThread.X) && SameBits(threaded.Y, oneThread.Y) &&
                        SameBits(threaded.Z, oneThread.Z))
                << LawName(law) << ", " << live << " live";
        }
}

INSTANTIATE_TEST_SUITE_P(Threads, ThreadedLiveCounts, ::testing::Values(2, 3, 4),
                         [](const auto& info) { return std::to_string(info.param) + "Threads"; });

// Three threads on one CPU: each is put aside again and again in the middle of its chunks, and
// the others take the chunks it has not claimed. The steps still end, with the same bits.
TEST(ThreadedAccelerations, ThreadsThatArePutAsideChangeNoBit) {
    cpu_set_t original;
    ASSERT_EQ(sched_getaffinity(0, sizeof original, &original), 0);
    const cpu_set_t one = FirstCpuOf(original);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    std::mt19937_64 rng(404);
    SimState threaded = RandomState(rng, 1.0, 8.0L, 0.002L), oneThread = threaded;
    std::string diff;
    {
        // Started on the one CPU: the workers inherit the mask.
        ThreadedAccelerations team(3, StepSharing::Always);
        for (int step = 1; step <= 120 && diff.empty(); ++step) {
            const LawKind law = AllLaws[step % 4];
            const auto fault = AdvanceOneStep(threaded, law, step, &team);
            AdvanceOneStep(oneThread, law, step);
            diff = fault ? fault->Message() : FirstDifference(threaded, oneThread);
        }
        EXPECT_EQ(team.SharedSteps(), 120);
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof original, &original), 0);
    EXPECT_EQ(diff, "");
}

// A run that chooses for itself shares only steps of enough live mivons under an interacting law,
// and gives the bits of the one-thread run whatever it chose.
TEST(ThreadedAccelerations, AdaptiveSharingChangesNoBit) {
    std::mt19937_64 rng(405);
    SimState adaptive = RandomState(rng, 1.0, 8.0L, 0.002L), oneThread = adaptive;
    ThreadedAccelerations team(2);
    // Free motion, then each law in turn, then the same with only 8 and 7 live mivons.
    const auto steps = [&](int from, int to, int live) {
        for (int k = live + 1; k <= MaxSlots; ++k) adaptive.Gravon[k] = oneThread.Gravon[k] = 0;
        for (int step = from; step <= to; ++step) {
            const LawKind law = step <= 100 ? LawKind::AcceleratZero : AllLaws[step % 4];
            ASSERT_FALSE(AdvanceOneStep(adaptive, law, step, &team));
            ASSERT_FALSE(AdvanceOneStep(oneThread, law, step));
            ASSERT_EQ(FirstDifference(adaptive, oneThread), "") << "step " << step;
        }
    };
    steps(1, 100, MaxSlots);
    EXPECT_EQ(team.SharedSteps(), 0) << "free motion was shared";
    steps(101, 300, MaxSlots);
    EXPECT_GT(team.SharedSteps(), 0) << "a run starts shared";
    steps(301, 400, MinLiveForThreads);
    const std::int64_t sharedWithEight = team.SharedSteps();
    steps(401, 450, MinLiveForThreads - 1);
    EXPECT_EQ(team.SharedSteps(), sharedWithEight) << "a step of too few live mivons was shared";
}

// A refused step leaves the state untouched and names the same fault on any number of threads.
struct RefusedCase {
    const char* name;
    LawKind law;
    void (*spoil)(SimState&);
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class ThreadedRefusedStep : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(ThreadedRefusedStep, StateStaysByteIdenticalAndTheFaultIsTheSame) {
    const RefusedCase& c = GetParam();
    std::mt19937_64 rng(31);
    SimState start = RandomState(rng, 1.0, 8.0L, 0.001L);
    c.spoil(start);
    SimState alone = start;
    const auto expected = AdvanceOneStep(alone, c.law, 7);
    ASSERT_TRUE(expected);
    for (int threads : {2, 3}) {
        ThreadedAccelerations team(threads, StepSharing::Always);
        SimState sim = start;
        const auto fault = AdvanceOneStep(sim, c.law, 7, &team);
        ASSERT_TRUE(fault) << threads << " threads";
        EXPECT_EQ(fault->Message(), expected->Message()) << threads << " threads";
        EXPECT_EQ(FirstDifference(sim, start), "") << threads << " threads";
        // The team is still in working order after a refused step.
        sim.X[20] = sim.X[21] + 1;
        sim.B[2] = 1;
        sim.A[2] = 1;
        sim.Y[44] = 3;
        SimState check = sim;
        const bool refusedAgain = AdvanceOneStep(sim, c.law, 8, &team).has_value();
        EXPECT_EQ(refusedAgain, AdvanceOneStep(check, c.law, 8).has_value());
        EXPECT_EQ(FirstDifference(sim, check), "") << threads << " threads";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ThreadedRefusedStep,
    ::testing::Values(
        RefusedCase{"CoincidentUnderE", LawKind::EGravons,
                    [](SimState& s) { s.X[21] = s.X[20], s.Y[21] = s.Y[20], s.Z[21] = s.Z[20]; }},
        RefusedCase{"CoincidentUnderSE", LawKind::SEGravons,
                    [](SimState& s) { s.X[48] = s.X[1], s.Y[48] = s.Y[1], s.Z[48] = s.Z[1]; }},
        RefusedCase{"OverflowUnderP", LawKind::PGravons,
                    [](SimState& s) { s.A[2] = std::numeric_limits<Extended>::max(), s.B[2] = 4; }},
        RefusedCase{"NaNPositionUnderSP", LawKind::SPGravons, [](SimState& s) { s.Y[44] = NAN; }}),
    [](const auto& info) { return std::string(info.param.name); });

// The workers compute with the caller's floating-point environment, as the caller's own thread
// does: in another rounding direction the bits change, and the threaded ones change alike.
struct RoundingCase {
    const char* name;
    int mode;
};

void PrintTo(const RoundingCase& c, std::ostream* os) {
    *os << c.name;
}

class ThreadedRounding : public ::testing::TestWithParam<RoundingCase> {};

TEST_P(ThreadedRounding, WorkersRoundAsTheCallerDoes) {
    std::mt19937_64 rng(5);
    const SimState sim = RandomState(rng, 1.0, 6.0L, 0.001L);
    ThreadedAccelerations team(2, StepSharing::Always);
    Accelerations nearest, threaded, oneThread;
    ComputeAccelerations(sim, LawKind::SPGravons, nearest);
    const int previous = std::fegetround();
    ASSERT_EQ(std::fesetround(GetParam().mode), 0);
    team.Compute(sim, LawKind::SPGravons, threaded);
    ComputeAccelerations(sim, LawKind::SPGravons, oneThread);
    std::fesetround(previous);
    EXPECT_FALSE(SameBits(oneThread.X, nearest.X)) << "the rounding direction made no difference";
    EXPECT_TRUE(SameBits(threaded.X, oneThread.X) && SameBits(threaded.Y, oneThread.Y) &&
                SameBits(threaded.Z, oneThread.Z));
}

INSTANTIATE_TEST_SUITE_P(Modes, ThreadedRounding,
                         ::testing::Values(RoundingCase{"Upward", FE_UPWARD}, RoundingCase{"Downward", FE_DOWNWARD},
                                           RoundingCase{"TowardZero", FE_TOWARDZERO}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ThreadedAccelerations, ThreadCountIsHeldToOneToFour) {
    const struct {
        int asked, got;
    } cases[] = {{-3, 1}, {0, 1}, {1, 1}, {2, 2}, {4, 4}, {5, 4}, {64, 4}};
    for (const auto& c : cases) EXPECT_EQ(ThreadedAccelerations(c.asked).Threads(), c.got) << c.asked;
}

// The automatic count follows the CPUs this process may run on, at most four.
TEST(ThreadedAccelerations, AutomaticCountFollowsTheAffinityMask) {
    cpu_set_t original;
    ASSERT_EQ(sched_getaffinity(0, sizeof original, &original), 0);
    EXPECT_EQ(AutomaticThreadCount(), std::min(CPU_COUNT(&original), MaxStepThreads));
    const cpu_set_t one = FirstCpuOf(original);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const int withOne = AutomaticThreadCount();
    ASSERT_EQ(sched_setaffinity(0, sizeof original, &original), 0);
    EXPECT_EQ(withOne, 1);
}

// A run hands its thread count to the step: many steps of a full configuration give the same
// bits on one thread and on two, above the live count from which the team works.
TEST(ThreadedRun, RunOnTwoThreadsEqualsRunOnOne) {
    static_assert(MinLiveForThreads <= MaxSlots);
    std::mt19937_64 rng(123);
    const SimState start = RandomState(rng, 1.0, 8.0L, 0.002L);
    ASSERT_EQ(LiveCount(start), MaxSlots);
    struct StopAfter : RunHooks {
        int steps = 0;
        LawKind SelectedLaw() override { return steps % 2 ? LawKind::SEGravons : LawKind::EGravons; }
        void StepDone(SimState&) override {}
        void PumpEvents(SimState& sim) override {
            if (++steps == 60) sim.Stopped = true;
        }
    };
    SimState results[2] = {start, start};
    for (int threads : {1, 2}) {
        StopAfter hooks;
        EXPECT_FALSE(RunLoop(results[threads - 1], hooks, 0, threads));
        EXPECT_EQ(results[threads - 1].StepCount, 60);
    }
    EXPECT_EQ(FirstDifference(results[1], results[0]), "");
    EXPECT_NE(FirstDifference(results[0], start), "");
}

}  // namespace
