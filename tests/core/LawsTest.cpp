/*
 * Checks ComputeAccelerations, which fills each slot's x, y and z acceleration under a law,
 * against a literal per-axis reference sum bit for bit, against closed forms in quadruple
 * precision and against hand-reduced products at unit distance. It also pins down edge rules:
 * slots that are not live neither feel nor exert a pull, a partner with zero A or B adds nothing,
 * equal parameters give equal and opposite pulls, and AcceleratZero yields +0 everywhere. Power is
 * checked to go through exp(y ln x), since the bitwise comparisons rest on that rounding.
 */
#include <cmath>
#include <random>

#include <quadmath.h>

#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "core/Laws.h"
#include "reference/LiteralLaws.h"

namespace {

// Picks one slot's component by axis, so checks can loop over AllAxes.
Extended Component(const Accelerations& acc, Axis axis, int k) {
    return axis == Axis::X ? acc.X[k] : (axis == Axis::Y ? acc.Y[k] : acc.Z[k]);
}

constexpr Axis AllAxes[] = {Axis::X, Axis::Y, Axis::Z};
// AcceleratZero is left out: with no pull there is nothing equal and opposite to compare.
constexpr LawKind PairLaws[] = {LawKind::EGravons, LawKind::PGravons, LawKind::SEGravons,
                                LawKind::SPGravons};

Accelerations Compute(const SimState& sim, LawKind law) {
    Accelerations acc;
    ComputeAccelerations(sim, law, acc);
    return acc;
}

// Every live slot gets the literal per-axis sum, bit for bit; every other slot gets +0.
void ExpectLiteralBits(const SimState& sim, LawKind law, const std::string& what) {
    const Accelerations acc = Compute(sim, law);
    for (int k = 1; k <= MaxSlots; ++k)
        for (Axis axis : AllAxes) {
            // SameBits tells +0 from -0, so a slot that is not live must get +0, not -0.
            const Extended want = sim.Gravon[k] ? LiteralAcceleration(sim, law, k, axis) : 0.0L;
            const Extended got = Component(acc, axis, k);
            ASSERT_TRUE(SameBits(got, want)) << what << ", slot " << k << ", axis "
                                             << static_cast<int>(axis) << ": " << Hex(got)
                                             << " instead of " << Hex(want);
        }
}

// Every base and exponent must match expl(exponent × logl(base)) to the bit.
TEST(Power, GoesThroughLogarithmAndExponentialEvenForSimpleExponents) {
    // Power(x, 1) is exp(ln x), which is not always x itself; the laws depend on that.
    for (Extended base : {0.3L, 1.7L, 2.0L, 123.456L, 1e-300L})
        for (Extended exponent : {1.0L, 1.5L, 2.0L, -0.7L})
            EXPECT_TRUE(SameBits(Power(base, exponent), expl(exponent * logl(base))))
                << base << "^" << exponent;
    int differing = 0;
    // Bases 0.01, 0.38, 0.75 and so on up to below 10: at least one must come back from exp(ln x)
    // as something other than x.
    for (Extended base = 0.01L; base < 10; base += 0.37L) differing += !SameBits(Power(base, 1), base);
    EXPECT_GT(differing, 0) << "every exp(ln x) came back as x: Power is taking a short cut";
}

class LawEdge : public ::testing::TestWithParam<LawKind> {};

TEST_P(LawEdge, MivonWithoutLivePartnerIsNotAccelerated) {
    SimState sim = EmptyState();
    PlaceMivon(sim, 5, 1.0L, 2.0L, 0.5L, -0.25L, 1.0L);
    // Dead neighbours with values of their own act on nobody.
    for (int k : {1, 4, 6, 48}) {
        // Each dead neighbour gets its own parameters and position, so a leak from any of them
        // would show.
        PlaceMivon(sim, k, 3.0L, 1.5L, 0.5L + k, 0.75L, -1.0L * k);
        sim.Gravon[k] = 0;
    }
    const Accelerations acc = Compute(sim, GetParam());
    for (Axis axis : AllAxes) {
        EXPECT_TRUE(SameBits(Component(acc, axis, 5), 0.0L)) << Hex(Component(acc, axis, 5));
        // The reference sum agrees: no live partner, +0 on every axis.
        EXPECT_TRUE(SameBits(LiteralAcceleration(sim, GetParam(), 5, axis), 0.0L));
    }
}

TEST_P(LawEdge, PartnerWithZeroParameterContributesNothing) {
    // Runs once with a partner whose A is 0 and once with one whose B is 0.
    for (bool zeroA : {true, false}) {
        SimState sim = EmptyState();
        PlaceMivon(sim, 1, 1.0L, 1.0L, 0.0L, 0.0L, 0.0L);
        PlaceMivon(sim, 3, 1.25L, 0.8L, 1.5L, -0.5L, 0.75L);
        // Slot 1's acceleration from slot 3 alone is the baseline.
        const Accelerations without = Compute(sim, GetParam());
        // The zero-parameter partner must leave slot 1's bits unchanged.
        PlaceMivon(sim, 2, zeroA ? 0.0L : 2.0L, zeroA ? 1.5L : 0.0L, -0.4L, 0.9L, 0.3L);
        const Accelerations with = Compute(sim, GetParam());
        for (Axis axis : AllAxes)
            EXPECT_TRUE(SameBits(Component(with, axis, 1), Component(without, axis, 1)))
                << (zeroA ? "a = 0" : "b = 0") << ": " << Hex(Component(with, axis, 1)) << " vs "
                << Hex(Component(without, axis, 1));
        sim.Gravon[3] = 0;
        const Accelerations alone = Compute(sim, GetParam());
        // EXPECT_EQ compares by value, so either sign of zero passes here.
        for (Axis axis : AllAxes) EXPECT_EQ(Component(alone, axis, 1), 0.0L);
    }
}

class PairLaw : public ::testing::TestWithParam<LawKind> {};

TEST_P(PairLaw, EqualParametersGiveEqualAndOppositeAccelerations) {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<long double> pos(-2.0L, 2.0L);
    for (int round = 0; round < 20; ++round) {
        SimState sim = EmptyState();
        PlaceMivon(sim, 4, 1.3L, 0.9L, pos(rng), pos(rng), pos(rng));
        PlaceMivon(sim, 9, 1.3L, 0.9L, pos(rng), pos(rng), pos(rng));
        // Exact antisymmetry: slot 9's bits are those of slot 4 negated.
        Accelerations acc = Compute(sim, GetParam());
        for (Axis axis : AllAxes)
            ASSERT_TRUE(SameBits(Component(acc, axis, 9), -Component(acc, axis, 4)))
                << Hex(Component(acc, axis, 4)) << " vs " << Hex(Component(acc, axis, 9));
        // Each side uses its partner's parameters: with a different B the pull is no longer mutual.
        sim.B[9] = 1.4L;
        // Slot 4 now feels B 1.4 while slot 9 still feels 0.9, so the magnitudes differ.
        acc = Compute(sim, GetParam());
        for (Axis axis : AllAxes)
            EXPECT_NE(fabsl(Component(acc, axis, 9)), fabsl(Component(acc, axis, 4)));
    }
}

TEST_P(LawEdge, FastSumsEqualLiteralSumsBitForBit) {
    // A seed per law, so each law sees its own clouds.
    std::mt19937_64 rng(1000 + static_cast<int>(GetParam()));
    struct Spread {
        const char* name;
        // RandomState takes the share of live slots and an edge length; full makes every slot
        // live.
        double liveShare;
        Extended edge;
    };
    // Close crowds, the ordinary range, and far apart (the P law changes sign at r = e).
    const Spread spreads[] = {{"crowded", 0.9, 0.5L}, {"ordinary", 0.6, 6.0L}, {"sparse", 0.3, 80.0L},
                              {"full", 1.0, 10.0L}};
    for (const Spread& spread : spreads)
        for (int round = 0; round < 6; ++round) {
            const SimState sim = RandomState(rng, spread.liveShare, spread.edge, 0.001L);
            ExpectLiteralBits(sim, GetParam(), spread.name);
        }
}

TEST_P(LawEdge, FastSumsEqualLiteralSumsWithZeroDifferencesAndSignedParameters) {
    // Mivons on a lattice differ by exactly 0 along some axes; parameters of both signs, ±0
    // among them, and equal B of opposite zero sign.
    std::mt19937_64 rng(55);
    // Includes both signed zeros, so a zero term of either sign and equal B of opposite zero sign
    // both occur.
    const Extended params[] = {1.0L, -0.5L, 2.0L, 0.0L, -0.0L, 0.3L};
    for (int round = 0; round < 5; ++round) {
        SimState sim = EmptyState();
        for (int k = 1; k <= MaxSlots; ++k)
            if (rng() % 4 != 0)
                PlaceMivon(sim, k, params[rng() % 6], params[rng() % 6],
                           0.5L * static_cast<int>(rng() % 5), -0.75L * static_cast<int>(rng() % 4),
                           0.25L * static_cast<int>(rng() % 6));
        // Lattice points may repeat; move the later ones aside so no pair is at one place.
        for (int k = 1; k <= MaxSlots; ++k) sim.Z[k] += k * 3.0L;
        // Each slot's z shift differs from any other's by at least 3, more than the lattice's z
        // range of 1.25, so no two slots coincide.
        ExpectLiteralBits(sim, GetParam(), "lattice");
    }
}

// Test names come from LawName.
INSTANTIATE_TEST_SUITE_P(AllLaws, LawEdge, ::testing::ValuesIn(AllLaws),
                         [](const auto& info) { return LawName(info.param); });
INSTANTIATE_TEST_SUITE_P(PairLaws, PairLaw, ::testing::ValuesIn(PairLaws),
                         [](const auto& info) { return LawName(info.param); });

TEST(AcceleratZero, EveryEntryIsPositiveZero) {
    std::mt19937_64 rng(3);
    SimState sim = RandomState(rng, 0.8, 1.0L, 0.001L);
    // Even two mivons at one place and a NaN position do not matter without interaction.
    PlaceMivon(sim, 10, 1, 1, sim.X[11], sim.Y[11], sim.Z[11]);
    sim.Gravon[11] = 1;
    sim.X[12] = NAN;
    sim.Gravon[12] = 1;
    const Accelerations acc = Compute(sim, LawKind::AcceleratZero);
    // Starts at slot 0, so even the slot below the numbered range must hold +0.
    for (int k = 0; k <= MaxSlots; ++k)
        for (Axis axis : AllAxes)
            EXPECT_TRUE(SameBits(Component(acc, axis, k), 0.0L)) << k << " " << Hex(Component(acc, axis, k));
}

// At distance 1 every power is exactly 1 and ln 1 = 0, so the laws reduce to short products.
struct UnitDistanceCase {
    const char* name;
    Extended dx, dy, dz;  // where slot 2 sits relative to slot 1 at the origin
};

void PrintTo(const UnitDistanceCase& c, std::ostream* os) {
    *os << c.name;
}

class UnitDistance : public ::testing::TestWithParam<UnitDistanceCase> {};

TEST_P(UnitDistance, PAndEContributionsReduceToProducts) {
    const UnitDistanceCase& c = GetParam();
    // Different parameters on each side show which slot's parameters each acceleration uses.
    const Extended a1 = 1.7L, b1 = 0.6L, a2 = -0.35L, b2 = 2.9L;
    SimState sim = EmptyState();
    PlaceMivon(sim, 1, a1, b1, 0, 0, 0);
    PlaceMivon(sim, 2, a2, b2, c.dx, c.dy, c.dz);
    const Accelerations p = Compute(sim, LawKind::PGravons);
    const Accelerations e = Compute(sim, LawKind::EGravons);
    // d is the slot's coordinate minus its partner's, with slot 1 at the origin.
    const Extended diff[] = {0 - c.dx, 0 - c.dy, 0 - c.dz};
    for (Axis axis : AllAxes) {
        const Extended d1 = diff[static_cast<int>(axis)];
        const Extended d2 = -d1;
        // Slot 1 feels slot 2's parameters and the other way round.
        EXPECT_TRUE(SameBits(Component(p, axis, 1), (d1 * a2) * b2 + 0)) << Hex(Component(p, axis, 1));
        EXPECT_TRUE(SameBits(Component(p, axis, 2), (d2 * a1) * b1 + 0)) << Hex(Component(p, axis, 2));
        // E at r = 1 is -a b e^(-b) d, with the term subtracted from +0.
        EXPECT_TRUE(SameBits(Component(e, axis, 1), 0 - expl(-b2) * ((d1 * a2) * b2)))
            << Hex(Component(e, axis, 1));
        EXPECT_TRUE(SameBits(Component(e, axis, 2), 0 - expl(-b1) * ((d2 * a1) * b1)))
            << Hex(Component(e, axis, 2));
    }
}

// One direction per axis, with both signs.
INSTANTIATE_TEST_SUITE_P(Directions, UnitDistance,
                         ::testing::Values(UnitDistanceCase{"AlongX", 1, 0, 0},
                                           UnitDistanceCase{"AgainstY", 0, -1, 0},
                                           UnitDistanceCase{"AlongZ", 0, 0, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// The laws against their closed forms evaluated at quadruple precision (113-bit significand):
// the step's operation order loses a few last bits, chiefly through Power = exp(y ln x), but no
// more than a relative 1e-17, a hundred units in the last place.
struct ClosedFormCase {
    LawKind law;
    Extended dx, dy, dz;  // where the mivon sits relative to its partner, exact in binary
    Extended a, b;        // the partner's parameters
};

void PrintTo(const ClosedFormCase& c, std::ostream* os) {
    *os << LawName(c.law) << " at (" << static_cast<double>(c.dx) << ", " << static_cast<double>(c.dy) << ", "
        << static_cast<double>(c.dz) << ")";
}

using Quad = __float128;

// Evaluates each law's closed form in quadruple precision with s = r + C sin(D r) and s' = 1 + C D
// cos(D r); at r = 1 these match the unit-distance forms checked in InspectorTest.
Quad ClosedFormContribution(LawKind law, Quad d, Quad r, Quad a, Quad b) {
    const Quad c = LawC, dd = LawD;
    const Quad s = r + c * sinq(dd * r);
    const Quad sd = 1 + c * dd * cosq(dd * r);
    switch (law) {
    case LawKind::EGravons: return -a * b * expq(-b / r) * d / (r * r * r);
    case LawKind::PGravons: return a * b * powq(r, b / r) * (1 - logq(r)) * d / (r * r * r);
    case LawKind::SEGravons: return -a * b * expq(-b / s) * sd * d / (s * s * r * r);
    case LawKind::SPGravons: return a * b * powq(r, b / s) * (s - sd * r * logq(r)) * d / (s * s * r * r);
    case LawKind::AcceleratZero: break;
    }
    // AcceleratZero gives 0, which the ASSERT_NE below rejects, so no case uses it.
    return 0;
}

class ClosedForm : public ::testing::TestWithParam<ClosedFormCase> {};

TEST_P(ClosedForm, AgreesToARelative1e17) {
    const ClosedFormCase& c = GetParam();
    SimState sim = EmptyState();
    // The mivon's own parameters, A 1 and B 1, do not enter its acceleration; its partner at the
    // origin supplies a and b.
    PlaceMivon(sim, 1, 1, 1, c.dx, c.dy, c.dz);
    PlaceMivon(sim, 2, c.a, c.b, 0, 0, 0);
    const Accelerations acc = Compute(sim, c.law);
    const Quad dx = c.dx, dy = c.dy, dz = c.dz;
    // r in quad, so only the step's Extended rounding is measured.
    const Quad r = sqrtq(dx * dx + dy * dy + dz * dz);
    const std::pair<Extended, Quad> axes[] = {{acc.X[1], dx}, {acc.Y[1], dy}, {acc.Z[1], dz}};
    for (const auto& [got, d] : axes) {
        const Quad exact = ClosedFormContribution(c.law, d, r, c.a, c.b);
        // A zero component would leave the relative error undefined; no case has a zero offset.
        ASSERT_NE(exact, 0);
        const Quad relative = fabsq((static_cast<Quad>(got) - exact) / exact);
        EXPECT_LT(relative, static_cast<Quad>(1e-17L)) << static_cast<double>(relative);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClosedForm,
    ::testing::Values(ClosedFormCase{LawKind::EGravons, 0.5L, -0.25L, 0.75L, 1.3L, 0.7L},
                      ClosedFormCase{LawKind::EGravons, 1.5L, 2, -0.5L, -2.5L, 3.25L},
                      ClosedFormCase{LawKind::EGravons, -6.5L, 3, 9.75L, 5, 1.5L},
                      ClosedFormCase{LawKind::PGravons, 0.5L, -0.25L, 0.75L, 1.3L, 0.7L},
                      ClosedFormCase{LawKind::PGravons, 1.5L, 2, -0.5L, -2.5L, 3.25L},
                      ClosedFormCase{LawKind::PGravons, -6.5L, 3, 9.75L, 5, 1.5L},
                      ClosedFormCase{LawKind::SEGravons, 0.25L, -0.125L, 0.375L, 1.3L, 0.7L},
                      ClosedFormCase{LawKind::SEGravons, 1.5L, 2, -0.5L, -2.5L, 3.25L},
                      ClosedFormCase{LawKind::SEGravons, -6.5L, 3, 9.75L, 5, 1.5L},
                      ClosedFormCase{LawKind::SPGravons, 0.25L, -0.125L, 0.375L, 1.3L, 0.7L},
                      ClosedFormCase{LawKind::SPGravons, 1.5L, 2, -0.5L, -2.5L, 3.25L},
                      ClosedFormCase{LawKind::SPGravons, -6.5L, 3, 9.75L, 5, 1.5L}),
    [](const auto& info) { return LawName(info.param.law) + "Case" + std::to_string(info.index); });

}  // namespace
