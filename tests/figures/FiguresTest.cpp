/*
 * Tests BuildFigure on a SimState. With SpiralMode set and image 1, it writes a nineteen-point
 * spiral into the view points and clears every other view point; other image numbers clear them
 * all. Without SpiralMode, it loads the easy square at rest into slots 1 to 4 and clears later
 * view points. BusyState gives every field a distinct value, so ExpectTableUnchanged can catch any
 * write BuildFigure should not make.
 */
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "core/Global.h"
#include "figures/Figures.h"
#include "tests/ExactBits.h"

namespace {

// The image number that selects the spiral.
constexpr std::int32_t Spiral = 1;

// A state in which every field holds something recognisable, so that any write shows.
SimState BusyState() {
    // Each field gets its own offset from the slot number, so for slot 2 A is 2.25, X is 3 and V
    // is −3, and a value copied between fields or slots is caught.
    SimState sim;
    sim.SlotCount = 48;
    sim.Dt = 0.0001L;
    sim.AnnDistance = 0.01L;
    sim.AnnOn = 1;
    sim.StepCount = 77;
    sim.ConfigName = "config.miv";
    sim.StartName = "start.miv";
    for (int i = 1; i <= MaxSlots; ++i) {
        const Extended v = i;
        sim.A[i] = v + 0.25L;
        sim.B[i] = v + 0.5L;
        sim.X[i] = v + 1, sim.Y[i] = v + 2, sim.Z[i] = v + 3;
        sim.XNew[i] = v + 4, sim.YNew[i] = v + 5, sim.ZNew[i] = v + 6;
        sim.V[i] = -v - 1, sim.U[i] = -v - 2, sim.W[i] = -v - 3;
        sim.VNew[i] = -v - 4, sim.UNew[i] = -v - 5, sim.WNew[i] = -v - 6;
        sim.ViewX[i] = 100 + v, sim.ViewY[i] = 200 + v, sim.ViewZ[i] = 300 + v;
        // Every third slot is empty and the others hold their slot number as a flag, so both kinds
        // of slot are covered.
        sim.Gravon[i] = (i % 3 == 0) ? 0 : static_cast<FlagByte>(i);
    }
    return sim;
}

// Compares everything but the view points, slot by slot from firstSlot on.
void ExpectTableUnchanged(const SimState& before, const SimState& after, int firstSlot) {
    EXPECT_EQ(after.SlotCount, before.SlotCount);
    EXPECT_TRUE(SameBits(after.Dt, before.Dt));
    EXPECT_TRUE(SameBits(after.AnnDistance, before.AnnDistance));
    EXPECT_EQ(after.AnnOn, before.AnnOn);
    EXPECT_EQ(after.StepCount, before.StepCount);
    EXPECT_EQ(after.ConfigName, before.ConfigName);
    EXPECT_EQ(after.StartName, before.StartName);
    // The fourteen per-slot arrays of the mivon table; the view arrays are left out because
    // BuildFigure may change them.
    const SlotValues SimState::*fields[] = {&SimState::A,    &SimState::B,    &SimState::X,
                                            &SimState::XNew, &SimState::Y,    &SimState::YNew,
                                            &SimState::Z,    &SimState::ZNew, &SimState::V,
                                            &SimState::VNew, &SimState::U,    &SimState::UNew,
                                            &SimState::W,    &SimState::WNew};
    for (int i = firstSlot; i <= MaxSlots; ++i) {
        for (auto field : fields)
            EXPECT_TRUE(SameBits((after.*field)[i], (before.*field)[i])) << "slot " << i;
        EXPECT_EQ(after.Gravon[i], before.Gravon[i]) << "slot " << i;
    }
}

struct SpiralPoint {
    Extended x, y, z;
};

// The spiral's nineteen corners to twelve decimals.
constexpr SpiralPoint SpiralTable[19] = {
    {0.000000000000L, 0.000000000000L, 0.000000000000L},
    {1.000000000000L, 0.000000000000L, 0.000000000000L},
    {0.500000000000L, 0.000000000000L, 0.866025403784L},
    {0.500000000000L, 0.707106781187L, 0.288675134595L},
    {0.500000000000L, -0.707106781187L, 0.288675134595L},
    {0.500000000000L, -0.471404520791L, -0.673575314055L},
    {0.500000000000L, 0.392837100659L, -0.737725343965L},
    {1.333333333333L, -0.052378280088L, -0.940867105346L},
    {1.388888888889L, -0.742025634578L, -0.338569602303L},
    {1.981481481481L, -0.058198088987L, -0.179382491045L},
    {1.487654320988L, 0.668308055196L, -0.408263461958L},
    {1.646090534979L, 0.459118257561L, 0.549103136678L},
    {1.597393689986L, -0.401027942813L, 0.654743892380L},
    {2.483310470965L, -0.000071849493L, 0.682976358676L},
    {2.476527968298L, 0.668260155534L, 0.047054110493L},
    {2.981456078850L, -0.052458112857L, -0.182004484595L},
    {2.487637385900L, -0.742078856425L, 0.167338811531L},
    {2.483739493189L, -0.568418189353L, -0.812341801415L},
    {2.476813983114L, 0.289362595627L, -0.949824662901L},
};

class SpiralTest : public ::testing::Test {
protected:
    // before keeps an untouched copy for comparison, while sim is built in spiral mode.
    void SetUp() override {
        before = BusyState();
        sim = before;
        sim.SpiralMode = true;
        BuildFigure(sim, Spiral);
    }
    // Measures between view points, which are the only values the spiral writes.
    Extended Distance(int a, int b) const {
        const Extended dx = sim.ViewX[a] - sim.ViewX[b];
        const Extended dy = sim.ViewY[a] - sim.ViewY[b];
        const Extended dz = sim.ViewZ[a] - sim.ViewZ[b];
        return sqrtl(dx * dx + dy * dy + dz * dz);
    }
    SimState before;
    SimState sim;
};

TEST_F(SpiralTest, PointsMatchTheTableAndTheRestAreCleared) {
    for (int n = 1; n <= 19; ++n) {
        const SpiralPoint& p = SpiralTable[n - 1];
        // A tolerance of 5e-13 is half a unit in the table's twelfth decimal.
        EXPECT_LT(fabsl(sim.ViewX[n] - p.x), 5e-13L) << "point " << n;
        EXPECT_LT(fabsl(sim.ViewY[n] - p.y), 5e-13L) << "point " << n;
        EXPECT_LT(fabsl(sim.ViewZ[n] - p.z), 5e-13L) << "point " << n;
    }
    for (int n = 20; n <= MaxSlots; ++n) {
        EXPECT_EQ(sim.ViewX[n], 0) << n;
        EXPECT_EQ(sim.ViewY[n], 0) << n;
        EXPECT_EQ(sim.ViewZ[n], 0) << n;
    }
}

TEST_F(SpiralTest, EdgeLengthsAreThoseOfTheFlattenedTetrahedra) {
    struct Edge {
        int a, b;
        Extended length;
    };
    // Point 4 at (0.5, 0.7071, 0.2887) lies √(0.25+0.5+0.0833) = √(5/6) from the origin.
    const Extended side = sqrtl(5.0L / 6);
    // Points 1 to 3 form a unit triangle, point 4 is √(5/6) from each, and points 4 and 5 differ
    // only in y by 2·0.7071, which gives √2.
    const Edge edges[] = {{1, 2, 1},    {1, 3, 1},    {2, 3, 1},    {1, 4, side},
                          {2, 4, side}, {3, 4, side}, {1, 5, side}, {4, 5, sqrtl(2.0L)}};
    for (const Edge& e : edges)
        EXPECT_LT(fabsl(Distance(e.a, e.b) - e.length), 1e-17L) << e.a << "-" << e.b;
}

// The table gives about −7.185e-5 for this y, so the bounds pin its sign and size.
TEST_F(SpiralTest, PointFourteenIsJustOffTheAxisPlane) {
    EXPECT_LT(sim.ViewY[14], -7.18e-5L);
    EXPECT_GT(sim.ViewY[14], -7.19e-5L);
}

TEST_F(SpiralTest, LeavesTheMivonTableAlone) {
    ExpectTableUnchanged(before, sim, 1);
}

// The spiral is rebuilt from scratch: turning and shifting the view points first must not change a
// single bit of the result.
TEST_F(SpiralTest, RebuildingAfterATurnGivesTheSameBits) {
    const SimState first = sim;
    for (int n = 1; n <= 19; ++n) {  // as if the drawing had turned it
        const Extended x = sim.ViewX[n];
        sim.ViewX[n] = sim.ViewY[n];
        sim.ViewY[n] = -x;
        sim.ViewZ[n] += 0.125L;
    }
    BuildFigure(sim, Spiral);
    EXPECT_TRUE(SameBits(sim.ViewX, first.ViewX));
    EXPECT_TRUE(SameBits(sim.ViewY, first.ViewY));
    EXPECT_TRUE(SameBits(sim.ViewZ, first.ViewZ));
}

// Image numbers other than 1, including 0, negative and large values, must clear every view point
// and touch nothing else.
class OtherImageTest : public ::testing::TestWithParam<std::int32_t> {};

TEST_P(OtherImageTest, LeavesOnlyClearedViewPoints) {
    const SimState before = BusyState();
    SimState sim = before;
    sim.SpiralMode = true;
    BuildFigure(sim, GetParam());
    for (int n = 1; n <= MaxSlots; ++n) {
        EXPECT_EQ(sim.ViewX[n], 0) << n;
        EXPECT_EQ(sim.ViewY[n], 0) << n;
        EXPECT_EQ(sim.ViewZ[n], 0) << n;
    }
    ExpectTableUnchanged(before, sim, 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, OtherImageTest, ::testing::Values(0, 2, -1, 1000));

class EasySquareTest : public ::testing::Test {
protected:
    void SetUp() override {
        before = BusyState();
        sim = before;
        sim.SpiralMode = false;
        BuildFigure(sim, Spiral);  // the image number does not matter without SpiralMode
    }
    SimState before;
    SimState sim;
};

// Each corner is a = 0.212 in every coordinate, with y always +a; the slot has a = 5 and b = 1.5,
// equal shown, working and view copies, and zero velocity in all six arrays.
TEST_F(EasySquareTest, SlotsOneToFourAreTheSquareAtRestAndSynchronised) {
    constexpr Extended a = 0.212L;
    const SpiralPoint corners[4] = {{a, a, -a}, {a, a, a}, {-a, a, a}, {-a, a, -a}};
    for (int slot = 1; slot <= 4; ++slot) {
        SCOPED_TRACE(slot);
        const SpiralPoint& c = corners[slot - 1];
        EXPECT_NE(sim.Gravon[slot], 0);
        EXPECT_TRUE(SameBits(sim.A[slot], 5.0L));
        EXPECT_TRUE(SameBits(sim.B[slot], 1.5L));
        for (const SlotValues* values : {&sim.X, &sim.XNew, &sim.ViewX})
            EXPECT_TRUE(SameBits((*values)[slot], c.x));
        for (const SlotValues* values : {&sim.Y, &sim.YNew, &sim.ViewY})
            EXPECT_TRUE(SameBits((*values)[slot], c.y));
        for (const SlotValues* values : {&sim.Z, &sim.ZNew, &sim.ViewZ})
            EXPECT_TRUE(SameBits((*values)[slot], c.z));
        for (const SlotValues* values : {&sim.V, &sim.U, &sim.W, &sim.VNew, &sim.UNew, &sim.WNew})
            EXPECT_TRUE(SameBits((*values)[slot], 0.0L));
    }
}

// From slot 5 on, the table keeps its busy values but the view points are zeroed.
TEST_F(EasySquareTest, OtherSlotsKeepTheirValuesButLoseTheirViewPoints) {
    ExpectTableUnchanged(before, sim, 5);
    for (int n = 5; n <= MaxSlots; ++n) {
        EXPECT_EQ(sim.ViewX[n], 0) << n;
        EXPECT_EQ(sim.ViewY[n], 0) << n;
        EXPECT_EQ(sim.ViewZ[n], 0) << n;
    }
}

// A second build on the result must change none of the compared fields or flags.
TEST_F(EasySquareTest, BuildingTwiceIsBuildingOnce) {
    SimState again = sim;
    BuildFigure(again, Spiral);
    for (const auto field : {&SimState::ViewX, &SimState::ViewY, &SimState::ViewZ, &SimState::A,
                             &SimState::B, &SimState::X, &SimState::XNew, &SimState::V})
        EXPECT_TRUE(SameBits(again.*field, sim.*field));
    EXPECT_EQ(again.Gravon, sim.Gravon);
}

}  // namespace
