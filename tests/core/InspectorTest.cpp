/*
 * Checks the inspector, which turns a selection of one, two or three slots of a simulation state
 * into named text lines. One slot gives its parameters, position, velocity, speed, kinetic energy
 * and acceleration; two give distance, relative speed and whether the run would annihilate them;
 * three give the angle at the middle slot. InspectSelection builds the lines and InspectorText
 * joins them for the clipboard. Values are checked bit for bit against hand-worked numbers,
 * against MeasureObservables and against what AdvanceOneStep really does, so the inspector cannot
 * drift from the run loop.
 */
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "core/ExactText.h"
#include "core/Inspector.h"
#include "core/Observables.h"
#include "core/RunLoop.h"

namespace {

// Pi written to more digits than Extended holds, so the literal rounds to the nearest Extended;
// cases with tolerance 0 must hit Pi / 2 or Pi to the bit.
constexpr Extended Pi = 3.14159265358979323846264338327950288L;

// Finds a line's text by name; a missing line gives a marker text instead of failing, so the
// EXPECT_EQ message shows which name was absent.
std::string Text(const std::vector<InspectorLine>& lines, const std::string& name) {
    for (const InspectorLine& line : lines)
        if (line.name == name) return line.text;
    return "(no line " + name + ")";
}

using NamedTexts = std::vector<std::pair<std::string, std::string>>;

// Keeps names and texts in page order, so a whole page compares with one EXPECT_EQ and any
// reordering of lines fails.
NamedTexts Named(const std::vector<InspectorLine>& lines) {
    NamedTexts named;
    for (const InspectorLine& line : lines) named.emplace_back(line.name, line.text);
    return named;
}

// ------------------------------------------------------------------ one mivon

TEST(InspectMivonTest, ShowsTheSlotsValuesSpeedAndEnergyWorkedOutByHand) {
    SimState sim = EmptyState();
    // Arguments run slot, A, B, position X Y Z, velocity V U W; velocity (3, 4, 12) makes speed
    // and energy exact in binary.
    PlaceMivon(sim, 7, 0.25L, -3, 1, 2, 2, 3, 4, 12);
    // AcceleratZero has no interaction, so the acceleration lines below read 0.
    const MivonValues m = InspectMivon(sim, LawKind::AcceleratZero, 7);
    EXPECT_EQ(m.slot, 7);
    EXPECT_TRUE(m.live);
    EXPECT_TRUE(SameBits(m.A, 0.25L));
    EXPECT_TRUE(SameBits(m.B, -3));
    EXPECT_TRUE(SameBits(m.position.z, 2));
    EXPECT_TRUE(SameBits(m.velocity.y, 4));
    EXPECT_TRUE(SameBits(m.speed, 13));            // 3-4-12
    EXPECT_TRUE(SameBits(m.kineticEnergy, 84.5L)); // 169 / 2

    const std::array<int, 1> slots{7};
    // Kinetic energy is half the squared speed with no mass factor: 13 × 13 / 2 = 84.5.
    const NamedTexts expected = {{"Slot", "7"},
                                 {"A", "0.25"},
                                 {"B", "-3"},
                                 {"X", "1"},
                                 {"Y", "2"},
                                 {"Z", "2"},
                                 {"V", "3"},
                                 {"U", "4"},
                                 {"W", "12"},
                                 {"Speed", "13"},
                                 {"Kinetic energy", "84.5"},
                                 {"Acceleration along x", "0"},
                                 {"Acceleration along y", "0"},
                                 {"Acceleration along z", "0"}};
    EXPECT_EQ(Named(InspectSelection(sim, LawKind::AcceleratZero, slots)), expected);
}

TEST(InspectMivonTest, TextsAreExactAndReadBackToTheSameBits) {
    SimState sim = EmptyState();
    // Thirds, sevenths and 0.1 need many decimal digits to read back exactly, and 5e-4000 lies far
    // below the double range but within Extended.
    PlaceMivon(sim, 2, 0.1L, 1.0L / 3, 1e-300L, -2.5e+300L, 0.3L, 1.0L / 7, -0.2L, 5e-4000L);
    // A live partner in slot 9 gives slot 2 a nonzero acceleration under EGravons, so those three
    // lines are exercised too.
    PlaceMivon(sim, 9, 0.1L, 1.0L / 3, 0.4L, 0.2L, -0.7L);
    const std::array<int, 1> slots{2};
    const auto lines = InspectSelection(sim, LawKind::EGravons, slots);
    // The slot line, then 13 values in the order of the array below, which is why lines[k + 1]
    // pairs with values[k].
    ASSERT_EQ(lines.size(), 14u);
    EXPECT_EQ(Text(lines, "A"), "0.1");
    const MivonValues m = InspectMivon(sim, LawKind::EGravons, 2);
    const Extended values[] = {m.A, m.B, m.position.x, m.position.y, m.position.z, m.velocity.x, m.velocity.y,
                               m.velocity.z, m.speed, m.kineticEnergy, m.acceleration->x, m.acceleration->y,
                               m.acceleration->z};
    for (std::size_t k = 0; k < std::size(values); ++k) {
        // Each text must parse back to exactly the stored bits: the page shows exact texts, never
        // rounded ones.
        const auto back = ExactTextToExtended(lines[k + 1].text);
        ASSERT_TRUE(back) << lines[k + 1].name << ": " << lines[k + 1].text;
        EXPECT_TRUE(SameBits(*back, values[k])) << lines[k + 1].name << ": " << lines[k + 1].text;
    }
}

TEST(InspectMivonTest, SpeedAndEnergyAreTheObservablesOfTheMivonAlone) {
    std::mt19937_64 rng(23);
    std::uniform_real_distribution<double> value(-50, 50);
    for (int round = 0; round < 200; ++round) {
        SimState sim = EmptyState();
        // Cycles through slots 1 to MaxSlots so no slot index is treated differently.
        const int slot = 1 + round % MaxSlots;
        // Dividing by 3, 7 and 11 gives velocities with full significands, so any difference in
        // operation order between the two computations would change a last bit.
        PlaceMivon(sim, slot, 1, 1, 0, 0, 0, value(rng) / 3, value(rng) / 7, value(rng) / 11);
        const Observables alone = MeasureObservables(sim);
        const MivonValues m = InspectMivon(sim, LawKind::AcceleratZero, slot);
        ASSERT_TRUE(SameBits(m.kineticEnergy, alone.kineticEnergy)) << Hex(m.kineticEnergy);
        ASSERT_TRUE(SameBits(m.speed, alone.maxSpeed)) << Hex(m.speed);
    }
}

// Slot 1 at the origin, slot 2 one unit along +x with A 2 and B 3: d = x1 - x2 = -1 and r = 1.
struct AccelerationCase {
    LawKind law;
    Extended expectedX;
};

// Names a case by its law in test output.
void PrintTo(const AccelerationCase& c, std::ostream* os) { PrintTo(c.law, os); }

class InspectAccelerationTest : public ::testing::TestWithParam<AccelerationCase> {};

TEST_P(InspectAccelerationTest, IsThePartnersPullAtUnitDistance) {
    SimState sim = EmptyState();
    PlaceMivon(sim, 1, 5, 7, 0, 0, 0);
    // Slot 1 feels slot 2's parameters, a = 2 and b = 3, not its own 5 and 7.
    PlaceMivon(sim, 2, 2, 3, 1, 0, 0);
    const MivonValues m = InspectMivon(sim, GetParam().law, 1);
    ASSERT_TRUE(m.acceleration);
    // A tolerance, not SameBits, since the expected values come from expl, sinl and cosl in
    // another operation order than the law's.
    EXPECT_NEAR(static_cast<double>(m.acceleration->x), static_cast<double>(GetParam().expectedX), 1e-15);
    // The partner lies on the x axis, so y and z differences are 0 and so are those components.
    EXPECT_EQ(m.acceleration->y, 0);
    EXPECT_EQ(m.acceleration->z, 0);
}

// E: -a b e^(-b/r) d / r^3 = 6 e^-3; P: a b r^(b/r) (1 - ln r) d / r^3 = -6; SE and SP with
// s = 1 + C sin D and s' = 1 + C D cos D.
const Extended S = 1 + LawC * sinl(LawD), SPrime = 1 + LawC * LawD * cosl(LawD);
// With a = 2, b = 3, d = -1, r = 1: ln 1 = 0 removes the s' term of SP, leaving a b (s - 0) d / s²
// = -6 S / (S × S); SE keeps s', giving 6 e^(-3/S) S' / S².
const AccelerationCase AccelerationCases[] = {
    {LawKind::EGravons, 6 * expl(-3)},
    {LawKind::PGravons, -6},
    {LawKind::SEGravons, 6 * expl(-3 / S) * SPrime / (S * S)},
    {LawKind::SPGravons, -6 * S / (S * S)},
    {LawKind::AcceleratZero, 0},
};

INSTANTIATE_TEST_SUITE_P(Laws, InspectAccelerationTest, ::testing::ValuesIn(AccelerationCases));

TEST(InspectMivonTest, TheAccelerationIsWhatTheNextStepAddsUnderEveryLaw) {
    std::mt19937_64 rng(4823);
    for (const LawKind law : AllLaws) {
        SimState sim = RandomState(rng, 0.6, 8, 0.001L);
        // Annihilation off so no slot disappears during the step and each live slot's velocity can
        // be compared.
        sim.AnnOn = 0;
        for (int slot = 1; slot <= MaxSlots; ++slot) {
            if (!sim.Gravon[slot]) continue;
            const MivonValues m = InspectMivon(sim, law, slot);
            // A fresh copy is stepped each time, so every inspection sees the unstepped state.
            SimState stepped = sim;
            // A true return from the step fails the test at once.
            ASSERT_FALSE(AdvanceOneStep(stepped, law, 1));
            ASSERT_TRUE(m.acceleration);
            // The step builds the new velocity from VNew, UNew and WNew, so the expected bits are
            // those plus acceleration × Dt in that order.
            EXPECT_TRUE(SameBits(stepped.V[slot], sim.VNew[slot] + m.acceleration->x * sim.Dt)) << slot;
            EXPECT_TRUE(SameBits(stepped.U[slot], sim.UNew[slot] + m.acceleration->y * sim.Dt)) << slot;
            EXPECT_TRUE(SameBits(stepped.W[slot], sim.WNew[slot] + m.acceleration->z * sim.Dt)) << slot;
        }
    }
}

TEST(InspectMivonTest, ASlotThatIsNotLiveHasNoAcceleration) {
    SimState sim = EmptyState();
    PlaceMivon(sim, 1, 5, 7, 0, 0, 0);
    PlaceMivon(sim, 2, 2, 3, 1, 0, 0);
    // Gravon 0 makes slot 2 not live while its values stay in place.
    sim.Gravon[2] = 0;
    const MivonValues m = InspectMivon(sim, LawKind::EGravons, 2);
    EXPECT_FALSE(m.live);
    // Without a live state there is no acceleration, even though slot 1 is live and would pull it.
    EXPECT_FALSE(m.acceleration);
    // Position is still shown for a slot that is not live.
    EXPECT_TRUE(SameBits(m.position.x, 1));
    const std::array<int, 1> slots{2};
    EXPECT_EQ(Text(InspectSelection(sim, LawKind::EGravons, slots), "Acceleration along x"), "none");
}

// ------------------------------------------------------------------ two mivons

struct PairCase {
    const char* name;
    int first, second;
    void (*change)(SimState&);  // from two live mivons with equal A and B, 0.005 apart on x
    // Expected answers; parity is that of the slot numbers (1 and 2 differ, 1 and 3 do not), and
    // would annihilate needs all three plus annihilation on and both slots live.
    bool parity, equal, inside, wouldAnnihilate;
};

void PrintTo(const PairCase& c, std::ostream* os) { *os << c.name; }

const PairCase PairCases[] = {
    {"AllHold", 1, 2, [](SimState&) {}, true, true, true, true},
    {"EitherOrder", 2, 1, [](SimState&) {}, true, true, true, true},
    {"SameParity", 1, 3, [](SimState&) {}, false, true, true, false},
    {"ALastBitApart", 1, 2, [](SimState& s) { s.A[2] = nextafterl(s.A[2], 1); }, true, false, true, false},
    {"BApart", 1, 2, [](SimState& s) { s.B[1] = 0.5L; }, true, false, true, false},
    {"InfiniteParametersAreNotEqual", 1, 2,
     [](SimState& s) { s.A[1] = s.A[2] = std::numeric_limits<Extended>::infinity(); }, true, false, true, false},
    // The box is strict: a difference of exactly AnnDistance is outside.
    {"OnTheEdgeOfTheBox", 1, 2,
     [](SimState& s) {
         s.AnnDistance = 0.5L;
         s.Z[2] = s.Z[1] + 0.5L;
     },
     true, true, false, false},
    // A box, not a ball: 0.009 on each axis is 0.0156 away, yet inside.
    {"TheCornerOfTheBox", 1, 2,
     [](SimState& s) {
         s.X[2] = s.X[1] + 0.009L;
         s.Y[2] = s.Y[1] - 0.009L;
         s.Z[2] = s.Z[1] + 0.009L;
     },
     true, true, true, true},
    {"AnnihilationOff", 1, 2, [](SimState& s) { s.AnnOn = 0; }, true, true, true, false},
    {"OneNotLive", 1, 2, [](SimState& s) { s.Gravon[2] = 0; }, true, true, true, false},
};

// Three mivons with A 0.7 and B 1.3; slot 2 sits 0.005 from slot 1 along x, slot 3 0.001 along z.
class InspectPairTest : public ::testing::TestWithParam<PairCase> {
protected:
    void SetUp() override {
        // Dt 0, so a step leaves positions where they are, which the second test relies on.
        sim = EmptyState(0);
        sim.AnnOn = 1;
        PlaceMivon(sim, 1, 0.7L, 1.3L, 0.25L, -0.5L, 2);
        PlaceMivon(sim, 2, 0.7L, 1.3L, 0.255L, -0.5L, 2);
        PlaceMivon(sim, 3, 0.7L, 1.3L, 0.25L, -0.5L, 2.001L);
        // The case's change comes before SyncSlot, so syncing sees the changed values.
        GetParam().change(sim);
        for (int slot = 1; slot <= 3; ++slot) SyncSlot(sim, slot);
    }
    SimState sim;
};

TEST_P(InspectPairTest, SaysWhetherTheRunWouldAnnihilateThem) {
    const PairCase& c = GetParam();
    const PairValues p = InspectPair(sim, c.first, c.second);
    EXPECT_EQ(p.oppositeParity, c.parity);
    EXPECT_EQ(p.equalParameters, c.equal);
    EXPECT_EQ(p.insideBox, c.inside);
    EXPECT_EQ(p.wouldAnnihilate, c.wouldAnnihilate);
}

TEST_P(InspectPairTest, AgreesWithAStepThatLeavesThePositionsAsTheyAre) {
    // Alone with no motion (Dt 0, no interaction), the two annihilate exactly when it says so.
    const PairCase& c = GetParam();
    // Every other slot is made not live, so only the pair under test can take part in the step.
    for (int slot = 1; slot <= MaxSlots; ++slot)
        if (slot != c.first && slot != c.second) sim.Gravon[slot] = 0;
    const bool would = InspectPair(sim, c.first, c.second).wouldAnnihilate;
    // No interaction and Dt 0 keep the positions, so the step's annihilation sees the geometry the
    // inspector saw.
    ASSERT_FALSE(AdvanceOneStep(sim, LawKind::AcceleratZero, 1));
    // In OneNotLive slot 2 is already gone, but slot 1 stays, so this is false, matching would
    // annihilate.
    EXPECT_EQ(!sim.Gravon[c.first] && !sim.Gravon[c.second], would);
}

// Test names come from the case names.
INSTANTIATE_TEST_SUITE_P(Cases, InspectPairTest, ::testing::ValuesIn(PairCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(InspectPairByHandTest, DistanceAndRelativeSpeedAndTheirLines) {
    SimState sim = EmptyState();
    PlaceMivon(sim, 4, 1, 1, 1, -1, 0.5L, 2, 2, 2);
    PlaceMivon(sim, 9, 1, 2, 4, 3, 12.5L, 3, 0, 0);  // 3-4-12 apart, velocities 1-2-2 apart
    // Velocities (2, 2, 2) and (3, 0, 0) differ by (1, -2, -2), length 3.
    const PairValues p = InspectPair(sim, 4, 9);
    EXPECT_TRUE(SameBits(p.distance, 13));
    EXPECT_TRUE(SameBits(p.relativeSpeed, 3));
    // Either order must give the same bits.
    const PairValues back = InspectPair(sim, 9, 4);
    EXPECT_TRUE(SameBits(back.distance, p.distance));
    EXPECT_TRUE(SameBits(back.relativeSpeed, p.relativeSpeed));

    const std::array<int, 2> slots{4, 9};
    // Slots 4 and 9 differ in parity, B is 1 against 2, 13 is outside the box and EmptyState
    // leaves annihilation off, so the pair would not annihilate.
    const NamedTexts expected = {{"Slots", "4 and 9"},
                                 {"Distance", "13"},
                                 {"Relative speed", "3"},
                                 {"Opposite parity", "yes"},
                                 {"Equal A and B", "no"},
                                 {"Inside the annihilation box", "no"},
                                 {"Annihilation on", "no"},
                                 {"Would annihilate", "no"}};
    EXPECT_EQ(Named(InspectSelection(sim, LawKind::EGravons, slots)), expected);
}

// ------------------------------------------------------------------ three mivons

struct AngleCase {
    const char* name;
    Vector3 first, vertex, last;
    std::optional<Extended> radians;  // none: undefined
    // Largest absolute error allowed in radians; 0 demands the exact Extended value.
    Extended tolerance;
};

void PrintTo(const AngleCase& c, std::ostream* os) { *os << c.name; }

// A zero-length arm, when the vertex sits on another mivon, leaves the angle undefined.
const AngleCase AngleCases[] = {
    {"Right", {1, 0, 0}, {0, 0, 0}, {0, 2, 0}, Pi / 2, 0},
    {"RightAwayFromTheOrigin", {5, 3, -1}, {2, 3, -1}, {2, 3, 6}, Pi / 2, 0},
    {"Straight", {-1, 0, 0}, {0, 0, 0}, {3, 0, 0}, Pi, 0},
    {"SameDirection", {1, 1, 1}, {0, 0, 0}, {2, 2, 2}, 0, 0},
    {"Equilateral", {0, 0, 0}, {1, 0, 0}, {0.5L, 0.86602540378443864676L, 0}, Pi / 3, 1e-18L},
    {"Obtuse", {1, 0, 0}, {0, 0, 0}, {-1, 0, 1}, 3 * Pi / 4, 1e-18L},
    // An arc cosine would give 0 here: the cosine rounds to 1.
    {"Tiny", {1, 0, 0}, {0, 0, 0}, {1, 1e-12L, 0}, 1e-12L, 1e-30L},
    {"VertexOnTheFirst", {1, 2, 3}, {1, 2, 3}, {0, 0, 0}, std::nullopt, 0},
    {"VertexOnTheLast", {0, 0, 0}, {1, 2, 3}, {1, 2, 3}, std::nullopt, 0},
};

class InspectAngleTest : public ::testing::TestWithParam<AngleCase> {};

TEST_P(InspectAngleTest, IsTheAngleAtTheSecondInRadiansAndDegrees) {
    const AngleCase& c = GetParam();
    SimState sim = EmptyState();
    PlaceMivon(sim, 5, 1, 1, c.first.x, c.first.y, c.first.z);
    PlaceMivon(sim, 6, 1, 1, c.vertex.x, c.vertex.y, c.vertex.z);
    PlaceMivon(sim, 30, 1, 1, c.last.x, c.last.y, c.last.z);
    // The middle argument is the vertex.
    const AngleValues a = InspectAngle(sim, 5, 6, 30);
    EXPECT_EQ(a.vertex, 6);
    ASSERT_EQ(a.radians.has_value(), c.radians.has_value());
    ASSERT_EQ(a.degrees.has_value(), c.radians.has_value());
    if (!c.radians) return;
    EXPECT_LE(fabsl(*a.radians - *c.radians), c.tolerance) << ExtendedToExactText(*a.radians);
    // Degrees follow from radians × 180 / Pi; compared as double.
    EXPECT_NEAR(static_cast<double>(*a.degrees), static_cast<double>(*c.radians * 180 / Pi), 1e-13);
}

INSTANTIATE_TEST_SUITE_P(Cases, InspectAngleTest, ::testing::ValuesIn(AngleCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(InspectAngleByHandTest, NamesTheVertexAndGivesDegrees) {
    SimState sim = EmptyState();
    PlaceMivon(sim, 3, 1, 1, 1, 0, 0);
    PlaceMivon(sim, 8, 1, 1, 0, 0, 0);
    // Arms (1, 0, 0) and (0, 0, -4) from the vertex at the origin are at right angles.
    PlaceMivon(sim, 11, 1, 1, 0, 0, -4);
    const std::array<int, 3> slots{3, 8, 11};
    const auto lines = InspectSelection(sim, LawKind::EGravons, slots);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(Text(lines, "Slots"), "3, 8 and 11");
    // The radians line is the exact text of Pi / 2, not a rounded one.
    EXPECT_EQ(Text(lines, "Angle at 8 in radians"), ExtendedToExactText(Pi / 2));
    EXPECT_EQ(Text(lines, "Angle at 8 in degrees"), "90");

    // Slot 3 moves onto the vertex at the origin, so the angle becomes undefined and reads none.
    sim.X[3] = 0;  // the first on the vertex
    EXPECT_EQ(Text(InspectSelection(sim, LawKind::EGravons, slots), "Angle at 8 in degrees"), "none");
}

// ------------------------------------------------------------------ the page

TEST(InspectSelectionTest, OtherCountsAndSlotsOutsideTheTableGiveNoLines) {
    const SimState sim = EmptyState();
    // Only one, two or three slots numbered 1 to MaxSlots give a page; empty, four, 0, -1 and
    // MaxSlots + 1 give none.
    EXPECT_TRUE(InspectSelection(sim, LawKind::EGravons, {}).empty());
    const std::array<int, 4> four{1, 2, 3, 4};
    EXPECT_TRUE(InspectSelection(sim, LawKind::EGravons, four).empty());
    for (const int bad : {0, -1, MaxSlots + 1}) {
        const std::array<int, 2> slots{1, bad};
        EXPECT_TRUE(InspectSelection(sim, LawKind::EGravons, slots).empty()) << bad;
    }
}

TEST(InspectSelectionTest, TheClipboardTextIsOneTabbedLinePerValue) {
    const std::vector<InspectorLine> lines = {{"Slots", "4 and 9"}, {"Distance", "13"}};
    // Name, tab, text and newline per line; no lines give an empty text.
    EXPECT_EQ(InspectorText(lines), "Slots\t4 and 9\nDistance\t13\n");
    EXPECT_EQ(InspectorText({}), "");
}

}  // namespace
