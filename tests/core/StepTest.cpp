#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "core/RunLoop.h"
#include "reference/LiteralLaws.h"

namespace {

class StepAgainstLiteral : public ::testing::TestWithParam<LawKind> {};

// Many steps of random configurations, each compared with the literal step on every byte of the
// state. Some configurations start with working copies that differ from the shown values, as the
// editor can leave them; some have annihilation on, with a distance that catches a few pairs.
TEST_P(StepAgainstLiteral, EveryValueOfEveryStepIsIdentical) {
    const LawKind law = GetParam();
    std::mt19937_64 rng(4242 + static_cast<int>(law));
    int steps = 0, annihilated = 0;
    for (int config = 0; config < 10; ++config) {
        SimState fast = RandomState(rng, config % 3 == 0 ? 1.0 : 0.5, 8.0L, 0.002L);
        if (config % 4 == 1)
            for (int k = 1; k <= MaxSlots; k += 5) fast.XNew[k] += 0.125L;
        if (config % 2 == 0) {
            fast.AnnOn = static_cast<FlagByte>(config % 4 == 0 ? 1 : 77);
            fast.AnnDistance = 2.5L;
        }
        SimState literal = fast;
        for (int step = 1; step <= 50; ++step) {
            const int liveBefore = static_cast<int>(std::count_if(
                fast.Gravon.begin() + 1, fast.Gravon.end(), [](FlagByte f) { return f != 0; }));
            const auto fault = AdvanceOneStep(fast, law, step);
            ASSERT_FALSE(fault) << fault->Message();
            LiteralAdvanceOneStep(literal, law);
            const std::string diff = FirstDifference(fast, literal);
            ASSERT_TRUE(diff.empty()) << LawName(law) << ", configuration " << config << ", step "
                                      << step << ": " << diff;
            annihilated += liveBefore - static_cast<int>(std::count_if(
                fast.Gravon.begin() + 1, fast.Gravon.end(), [](FlagByte f) { return f != 0; }));
            ++steps;
        }
    }
    EXPECT_EQ(steps, 500);
    EXPECT_GT(annihilated, 0) << "no configuration exercised annihilation";
}

INSTANTIATE_TEST_SUITE_P(AllLaws, StepAgainstLiteral, ::testing::ValuesIn(AllLaws),
                         [](const auto& info) { return LawName(info.param); });

TEST(Step, MovesWorkingShownAndDisplayValuesTogetherAndLeavesDeadSlotsAlone) {
    SimState sim = EmptyState(0.5L);
    PlaceMivon(sim, 2, 1, 1, 1.0L, 2.0L, 3.0L, 0.25L, -0.5L, 1.0L);
    PlaceMivon(sim, 7, 1, 1, 9.0L, 9.0L, 9.0L, 1.0L, 1.0L, 1.0L);
    sim.Gravon[7] = 0;
    sim.XNew[7] = -4;  // a dead slot's working copy stays as it is
    const SimState before = sim;
    ASSERT_FALSE(AdvanceOneStep(sim, LawKind::AcceleratZero, 1));
    EXPECT_EQ(sim.X[2], 1.125L);
    EXPECT_EQ(sim.Y[2], 1.75L);
    EXPECT_EQ(sim.Z[2], 3.5L);
    for (const auto* field : {&sim.XNew, &sim.ViewX}) EXPECT_EQ((*field)[2], 1.125L);
    for (const auto* field : {&sim.ZNew, &sim.ViewZ}) EXPECT_EQ((*field)[2], 3.5L);
    EXPECT_EQ(sim.V[2], 0.25L);
    EXPECT_EQ(sim.UNew[2], -0.5L);
    for (auto values : {&SimState::X, &SimState::XNew, &SimState::V, &SimState::ViewX})
        EXPECT_TRUE(SameBits((sim.*values)[7], (before.*values)[7]));
}

// One step worked out by hand. At distance 1 every power of the P law is exactly 1 and ln 1 = 0,
// so partner j contributes exactly (d * a_j) * b_j; every number below is exact in binary. The
// velocity moves first and the position follows with the new velocity (semi-implicit Euler).
struct MovingMivon {
    int slot;
    Extended a, b, x, y, z, v, u, w;
};
struct HandStepCase {
    const char* name;
    Extended dt;
    MovingMivon first, second;
    MovingMivon firstAfter, secondAfter;  // a and b unused
};

void PrintTo(const HandStepCase& c, std::ostream* os) {
    *os << c.name;
}

class HandComputedStep : public ::testing::TestWithParam<HandStepCase> {};

TEST_P(HandComputedStep, MovesVelocityFirstThenPosition) {
    const HandStepCase& c = GetParam();
    SimState sim = EmptyState(c.dt);
    for (const MovingMivon& m : {c.first, c.second}) PlaceMivon(sim, m.slot, m.a, m.b, m.x, m.y, m.z, m.v, m.u, m.w);
    ASSERT_FALSE(AdvanceOneStep(sim, LawKind::PGravons, 1));
    for (const MovingMivon& m : {c.firstAfter, c.secondAfter}) {
        const int k = m.slot;
        const std::pair<Extended, Extended> values[] = {{sim.X[k], m.x}, {sim.Y[k], m.y}, {sim.Z[k], m.z},
                                                        {sim.V[k], m.v}, {sim.U[k], m.u}, {sim.W[k], m.w}};
        for (const auto& [got, want] : values) EXPECT_TRUE(SameBits(got, want)) << "slot " << k << ": " << Hex(got) << " instead of " << Hex(want);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HandComputedStep,
    ::testing::Values(
        // Slot 1 feels -1 * 3 * 0.5 = -1.5 along x: v = 0.5 - 1.5 * 0.25 = 0.125, x = 0.125 * 0.25.
        // Slot 2 feels 1 * 2 * 0.75 = 1.5: v = 0.375, x = 1 + 0.375 * 0.25.
        HandStepCase{"AlongX", 0.25L,
                     {1, 2, 0.75L, 0, 0, 0, 0.5L, 0.25L, 0}, {2, 3, 0.5L, 1, 0, 0, 0, 0, -1},
                     {1, 0, 0, 0.03125L, 0.0625L, 0, 0.125L, 0.25L, 0}, {2, 0, 0, 1.09375L, 0, -0.25L, 0.375L, 0, -1}},
        // Slot 2 feels (-1 * -1) * 2 = 2 along z, slot 5 feels (1 * 0.5) * 4 = 2: the same way,
        // because each side uses its partner's parameters.
        HandStepCase{"AlongZWithANegativeParameter", 0.5L,
                     {5, -1, 2, 0, 0, 1, 0, 0, 0.5L}, {2, 0.5L, 4, 0, 0, 0, 1, 0, 0},
                     {5, 0, 0, 0, 0, 1.75L, 0, 0, 1.5L}, {2, 0, 0, 0.5L, 0, 0.5L, 1, 0, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

// Annihilation, with AcceleratZero and no velocity so that the positions stay where they are put.
struct Placed {
    int slot;
    Extended a, b, x, y, z;
};
struct AnnihilationCase {
    const char* name;
    std::vector<Placed> mivons;
    Extended annDistance;
    std::vector<int> survivors;
};

void PrintTo(const AnnihilationCase& c, std::ostream* os) {
    *os << c.name;
}

class Annihilation : public ::testing::TestWithParam<AnnihilationCase> {};

TEST_P(Annihilation, ClearsExactlyTheExpectedFlags) {
    const AnnihilationCase& c = GetParam();
    SimState sim = EmptyState();
    sim.AnnOn = 1;
    sim.AnnDistance = c.annDistance;
    for (const Placed& m : c.mivons) PlaceMivon(sim, m.slot, m.a, m.b, m.x, m.y, m.z);
    ASSERT_FALSE(AdvanceOneStep(sim, LawKind::AcceleratZero, 1));
    for (const Placed& m : c.mivons) {
        const bool survives = std::find(c.survivors.begin(), c.survivors.end(), m.slot) != c.survivors.end();
        EXPECT_EQ(sim.Gravon[m.slot] != 0, survives) << "slot " << m.slot;
    }
    // Switched off, nobody goes.
    SimState off = EmptyState();
    off.AnnDistance = c.annDistance;
    for (const Placed& m : c.mivons) PlaceMivon(off, m.slot, m.a, m.b, m.x, m.y, m.z);
    ASSERT_FALSE(AdvanceOneStep(off, LawKind::AcceleratZero, 1));
    for (const Placed& m : c.mivons) EXPECT_NE(off.Gravon[m.slot], 0) << "slot " << m.slot;
}

const Extended LastBitAbove1 = std::nextafterl(1.0L, 2.0L);
constexpr Extended Inf = std::numeric_limits<Extended>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Cases, Annihilation,
    ::testing::Values(
        AnnihilationCase{"OppositeParityClose", {{1, 1, 1, 0, 0, 0}, {2, 1, 1, 0.001L, -0.001L, 0.002L}}, 0.01L, {}},
        AnnihilationCase{"SameParityNever", {{1, 1, 1, 0, 0, 0}, {3, 1, 1, 0, 0, 0}}, 0.01L, {1, 3}},
        AnnihilationCase{"ALastBitDiffers", {{1, 1, 1, 0, 0, 0}, {2, LastBitAbove1, 1, 0, 0, 0}}, 0.01L, {1, 2}},
        AnnihilationCase{"BLastBitDiffers", {{1, 1, 1, 0, 0, 0}, {2, 1, LastBitAbove1, 0, 0, 0}}, 0.01L, {1, 2}},
        AnnihilationCase{"XDifferenceEqualsDistance", {{5, 2, 3, 0, 0, 0}, {8, 2, 3, 0.25L, 0, 0}}, 0.25L, {5, 8}},
        AnnihilationCase{"YDifferenceEqualsDistance", {{5, 2, 3, 0, 0, 0}, {8, 2, 3, 0, -0.25L, 0}}, 0.25L, {5, 8}},
        AnnihilationCase{"ZDifferenceEqualsDistance", {{5, 2, 3, 0, 0, 0}, {8, 2, 3, 0, 0, 0.25L}}, 0.25L, {5, 8}},
        AnnihilationCase{"JustInsideDistance", {{5, 2, 3, 0, 0, 0}, {8, 2, 3, 0.25L, 0.25L, 0.25L}},
                         std::nextafterl(0.25L, 1.0L), {}},
        // A box, not a distance: the diagonal is longer than the distance, each axis is shorter.
        AnnihilationCase{"BoxNotSphere", {{5, 2, 3, 0, 0, 0}, {8, 2, 3, 0.2L, 0.2L, 0.2L}}, 0.25L, {}},
        AnnihilationCase{"GreedyPairing", {{1, 1, 1, 0, 0, 0}, {2, 1, 1, 0.001L, 0, 0}, {4, 1, 1, 0, 0.001L, 0}},
                         0.01L, {4}},
        // Slot 2 goes with slot 3, so slot 4, as close to slot 3, finds nobody left.
        AnnihilationCase{"EachMivonGoesOnce",
                         {{1, 1, 1, 0, 0, 0}, {2, 1, 1, 5, 5, 5}, {3, 1, 1, 5, 5, 5}, {4, 1, 1, 5, 5, 5.001L}},
                         0.01L, {1, 4}},
        AnnihilationCase{"ParametersMustMatchPairwise", {{1, 1, 2, 0, 0, 0}, {2, 2, 1, 0, 0, 0}}, 0.01L, {1, 2}},
        // Equal is a difference of exactly 0, not equality: inf - inf is NaN, so equal infinite
        // parameters never match.
        AnnihilationCase{"EqualInfiniteA", {{1, Inf, 1, 0, 0, 0}, {2, Inf, 1, 0, 0, 0}}, 0.01L, {1, 2}},
        AnnihilationCase{"EqualNegativeInfiniteB", {{1, 1, -Inf, 0, 0, 0}, {2, 1, -Inf, 0, 0, 0}}, 0.01L, {1, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AnnihilationValues, PairKeepsTheValuesOfItsLastStep) {
    SimState sim = EmptyState(0.5L);
    sim.AnnOn = 1;
    sim.AnnDistance = 0.75L;
    PlaceMivon(sim, 6, 1, 1, 0, 0, 0, 0.5L, 0, 0);
    PlaceMivon(sim, 7, 1, 1, 1, 0, 0, -0.25L, 0, 0);
    ASSERT_FALSE(AdvanceOneStep(sim, LawKind::AcceleratZero, 1));
    EXPECT_FALSE(sim.Gravon[6] || sim.Gravon[7]);
    EXPECT_EQ(sim.X[6], 0.25L);
    EXPECT_EQ(sim.ViewX[6], 0.25L);
    EXPECT_EQ(sim.V[6], 0.5L);
    EXPECT_EQ(sim.X[7], 0.875L);
    EXPECT_EQ(sim.XNew[7], 0.875L);
    // From then on they neither move nor act.
    ASSERT_FALSE(AdvanceOneStep(sim, LawKind::EGravons, 2));
    EXPECT_EQ(sim.X[6], 0.25L);
    EXPECT_EQ(sim.X[7], 0.875L);
}

// The blow-up rule: a step that would make a working value of a live mivon non-finite is refused.
struct BlowUpCase {
    const char* name;
    LawKind law;
    void (*setUp)(SimState&);
    StepFault::Kind kind;
    int first, second;
    const char* message;
};

void PrintTo(const BlowUpCase& c, std::ostream* os) {
    *os << c.name;
}

class BlowUp : public ::testing::TestWithParam<BlowUpCase> {};

TEST_P(BlowUp, StepIsRefusedAndStateStaysByteIdentical) {
    const BlowUpCase& c = GetParam();
    std::mt19937_64 rng(99);
    SimState sim = RandomState(rng, 0.0, 10.0L, 0.001L);  // every slot holds values, none is live
    for (int k : {1, 2, 5, 8, 11}) PlaceMivon(sim, k, 1, 1, 1.0L * k, 2.0L, -1.0L * k, 0.1L, 0, 0);
    sim.XNew[8] = 100;  // unsynchronised, as the editor may leave it
    sim.AnnOn = 1;
    c.setUp(sim);
    const SimState before = sim;

    const auto fault = AdvanceOneStep(sim, c.law, 12);
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->kind, c.kind);
    EXPECT_EQ(fault->step, 12);
    EXPECT_EQ(fault->first, c.first);
    if (c.kind == StepFault::Kind::Coincident) {
        EXPECT_EQ(fault->second, c.second);
    }
    EXPECT_EQ(fault->Message(), c.message);
    EXPECT_EQ(FirstDifference(sim, before), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BlowUp,
    ::testing::Values(
        BlowUpCase{"CoincidentUnderE", LawKind::EGravons,
                   [](SimState& s) { PlaceMivon(s, 3, 1, 1, 5, 2, -5); PlaceMivon(s, 4, 2, 1, 5, 2, -5); },
                   StepFault::Kind::Coincident, 3, 4, "Step 12: mivons 3 and 4 are at one place"},
        BlowUpCase{"CoincidentUnderSP", LawKind::SPGravons,
                   [](SimState& s) { PlaceMivon(s, 30, 1, 1, 8, 2, -8); },
                   StepFault::Kind::Coincident, 8, 30, "Step 12: mivons 8 and 30 are at one place"},
        BlowUpCase{"HugeParameterOverflows", LawKind::PGravons,
                   [](SimState& s) { s.A[2] = std::numeric_limits<Extended>::max(); s.B[2] = 4; },
                   StepFault::Kind::Overflow, 1, 0,
                   "Step 12: the motion of mivon 1 is no longer finite (overflow)"},
        BlowUpCase{"FreeMotionOverflows", LawKind::AcceleratZero,
                   [](SimState& s) { s.VNew[5] = 1e4000L; s.Dt = 1e4000L; s.VNew[1] = s.VNew[2] = 0; s.XNew[1] = 0; },
                   StepFault::Kind::Overflow, 5, 0,
                   "Step 12: the motion of mivon 5 is no longer finite (overflow)"},
        BlowUpCase{"NaNInARecord", LawKind::AcceleratZero,
                   [](SimState& s) { s.W[11] = s.WNew[11] = NAN; },
                   StepFault::Kind::Overflow, 11, 0,
                   "Step 12: the motion of mivon 11 is no longer finite (overflow)"},
        BlowUpCase{"InfinityInAPosition", LawKind::SEGravons,
                   [](SimState& s) { s.Y[5] = INFINITY; },
                   StepFault::Kind::Overflow, 1, 0,
                   "Step 12: the motion of mivon 1 is no longer finite (overflow)"},
        BlowUpCase{"NaNTimeStep", LawKind::EGravons,
                   [](SimState& s) { s.Dt = NAN; },
                   StepFault::Kind::Overflow, 1, 0,
                   "Step 12: the motion of mivon 1 is no longer finite (overflow)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BlowUpBoundaries, WhatIsNotLiveOrNotInteractingDoesNotStopTheStep) {
    SimState sim = EmptyState();
    PlaceMivon(sim, 1, 1, 1, 0, 0, 0, 1, 0, 0);
    PlaceMivon(sim, 2, 1, 1, 3, 0, 0);
    // A dead slot with a NaN, and a dead slot at the same place as a live one.
    PlaceMivon(sim, 3, 1, 1, NAN, 0, 0);
    sim.Gravon[3] = 0;
    PlaceMivon(sim, 4, 1, 1, 3, 0, 0);
    sim.Gravon[4] = 0;
    EXPECT_FALSE(AdvanceOneStep(sim, LawKind::EGravons, 1));
    // Without interaction two mivons may share a place.
    sim.Gravon[4] = 1;
    EXPECT_FALSE(AdvanceOneStep(sim, LawKind::AcceleratZero, 2));
}

TEST(BlowUpBoundaries, SlotCountOutsideTheTableIsHeldToIt) {
    for (std::int32_t count : {-5, 0, 49, 1000000}) {
        SimState sim = EmptyState();
        sim.SlotCount = count;
        PlaceMivon(sim, 48, 1, 1, 0, 0, 0, 1, 0, 0);
        PlaceMivon(sim, 1, 1, 1, 1, 0, 0);
        EXPECT_FALSE(AdvanceOneStep(sim, LawKind::EGravons, 1)) << count;
        EXPECT_EQ(sim.X[48] != 0, count > 0) << count;
    }
}

}  // namespace
