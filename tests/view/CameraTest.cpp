/*
 * Tests for the camera step that turns a mivon's view coordinates by a rotation matrix and
 * projects them to screen pixels. BuildRotMatrix fills view.RotMatrix from three angles, and the
 * other calls read it, so every test builds the matrix first. RotateFigure writes the turned point
 * back into sim.ViewX/Y/Z and stores its pixel in view.ScreenX/Y; ProjectMivons only stores pixels
 * and leaves the point alone. ProjectPoint turns a rotated x and z into a pixel, rounding halves
 * to even and clamping to the 32-bit range. SetCenter sets the centre of a drawing area.
 */
#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "RecordingCanvas.h"
#include "tests/ExactBits.h"
#include "view/Camera.h"
#include "ViewTestValues.h"

namespace {

// The ends of the 32-bit range, where ProjectPoint clamps pixels that are too large, infinite or
// not a number.
constexpr auto IntMax = std::numeric_limits<std::int32_t>::max();
constexpr auto IntMin = std::numeric_limits<std::int32_t>::min();

// One set of view angles with the point it turns (0.5, 0.3, -0.25) into and the pixel that point
// lands on.
struct WorkedExample {
    const char* name;
    Extended first, second, third;
    Extended rx, ry, rz;  // the rotated point, to the tolerance below
    Extended tolerance;
    // Pixel x is 302 + rx * 60 and pixel y is 102 + rz * 60, each rounded, because the scale is
    // 120.
    int px, py;
};

// Makes gtest print the case's name instead of its raw bytes.
void PrintTo(const WorkedExample& e, std::ostream* os) { *os << e.name; }

class WorkedExampleTest : public ::testing::TestWithParam<WorkedExample> {
protected:
    // The point (0.5, 0.3, -0.25) in slot 1 of a view with centre (302, 102) and scale 120.
    void SetUp() override {
        sim.ViewX[1] = 0.5L;
        sim.ViewY[1] = 0.3L;
        sim.ViewZ[1] = -0.25L;
        view = StartupView();
        const WorkedExample& e = GetParam();
        // The matrix is built in SetUp, so both tests below use the same angles for the same
        // parameter.
        BuildRotMatrix(view, e.first, e.second, e.third);
    }
    SimState sim = EmptySim();
    ViewState view;
};

TEST_P(WorkedExampleTest, RotatingInPlaceGivesThePointAndThePixel) {
    const WorkedExample& e = GetParam();
    // A count of 1 turns only slot 1, and also projects it.
    RotateFigure(sim, view, 1);
    EXPECT_LT(fabsl(sim.ViewX[1] - e.rx), e.tolerance);
    EXPECT_LT(fabsl(sim.ViewY[1] - e.ry), e.tolerance);
    EXPECT_LT(fabsl(sim.ViewZ[1] - e.rz), e.tolerance);
    EXPECT_EQ(view.ScreenX[1], e.px);
    EXPECT_EQ(view.ScreenY[1], e.py);
}

TEST_P(WorkedExampleTest, ProjectingAMivonGivesThePixelAndKeepsThePoint) {
    const WorkedExample& e = GetParam();
    // ProjectMivons projects only live slots, so slot 1 must be flagged first.
    sim.Gravon[1] = 1;
    ProjectMivons(sim, view);
    EXPECT_EQ(view.ScreenX[1], e.px);
    EXPECT_EQ(view.ScreenY[1], e.py);
    // Compared bit for bit: projection must not write the turned point back.
    EXPECT_TRUE(SameBits(sim.ViewX[1], 0.5L));
    EXPECT_TRUE(SameBits(sim.ViewY[1], 0.3L));
    EXPECT_TRUE(SameBits(sim.ViewZ[1], -0.25L));
}

// Each expectation is the axis turn worked by hand. ThirdHalfPi gives (x, y) -> (-y, x) = (-0.3,
// 0.5), so the pixel x is 302 - 18 = 284. FirstHalfPi gives (y, z) -> (-z, y) = (0.25, 0.3), so
// the pixel y is 102 + 18 = 120. Mixed gives the pixel (326.51, 88.81), which rounds to (327, 89);
// its point is known only to six digits, hence the tolerance of 5e-7.
INSTANTIATE_TEST_SUITE_P(
    Examples, WorkedExampleTest,
    ::testing::Values(
        WorkedExample{"AllZero", 0, 0, 0, 0.5L, 0.3L, -0.25L, 1e-18L, 332, 87},
        WorkedExample{"ThirdHalfPi", 0, 0, HalfPi, -0.3L, 0.5L, -0.25L, 1e-18L, 284, 87},
        WorkedExample{"FirstHalfPi", HalfPi, 0, 0, 0.5L, 0.25L, 0.3L, 1e-18L, 332, 120},
        WorkedExample{"SecondHalfPi", 0, HalfPi, 0, -0.25L, 0.3L, -0.5L, 1e-18L, 287, 72},
        WorkedExample{"Mixed", 0.3L, 0.2L, 0.1L, 0.408565L, 0.432714L, -0.219848L, 5e-7L, 327, 89}),
    [](const auto& info) { return std::string(info.param.name); });

// Rx(first) * Ry(second) * Rz(third), multiplied out the long way.
RotationMatrix Product(Extended a, Extended b, Extended c) {
    // The three single-axis turns, written out in full so that their product can be checked
    // against BuildRotMatrix.
    const RotationMatrix rx{{{1, 0, 0}, {0, cosl(a), -sinl(a)}, {0, sinl(a), cosl(a)}}};
    const RotationMatrix ry{{{cosl(b), 0, sinl(b)}, {0, 1, 0}, {-sinl(b), 0, cosl(b)}}};
    const RotationMatrix rz{{{cosl(c), -sinl(c), 0}, {sinl(c), cosl(c), 0}, {0, 0, 1}}};
    auto mul = [](const RotationMatrix& p, const RotationMatrix& q) {
        // Value-initialised to zero, because the loop below adds into it.
        RotationMatrix r{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int k = 0; k < 3; ++k) r[i][j] += p[i][k] * q[k][j];
        return r;
    };
    // Grouped as (Rx * Ry) * Rz; matrix products are associative, so within the tolerance the
    // grouping does not matter here.
    return mul(mul(rx, ry), rz);
}

TEST(BuildRotMatrixTest, IsTheProductOfTheThreeAxisTurns) {
    // The angles are chosen to reach past a quarter turn and to include negative angles, so each
    // sign of sine and cosine is covered.
    const Extended angles[][3] = {{0.3L, 0.2L, 0.1L}, {1.1L, -2.3L, 0.7L}, {-0.5L, 3.0L, -1.9L}};
    for (const auto& a : angles) {
        ViewState view;
        BuildRotMatrix(view, a[0], a[1], a[2]);
        const RotationMatrix expected = Product(a[0], a[1], a[2]);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_LT(fabsl(view.RotMatrix[i][j] - expected[i][j]), 1e-18L)
                    << a[0] << " " << a[1] << " " << a[2] << " R" << i + 1 << j + 1;
    }
}

// The matrix is defined to the last bit: products grouped from the left, sums in the written order.
TEST(BuildRotMatrixTest, FollowsTheWrittenOperationOrderBitForBit) {
    const Extended angles[][3] = {{0.3L, 0.2L, 0.1L}, {1.1L, -2.3L, 0.7L}, {2.9L, 0.123L, -0.77L}};
    for (const auto& a : angles) {
        ViewState view;
        BuildRotMatrix(view, a[0], a[1], a[2]);
        const Extended s1 = sinl(a[0]), c1 = cosl(a[0]), s2 = sinl(a[1]), c2 = cosl(a[1]);
        const Extended s3 = sinl(a[2]), c3 = cosl(a[2]);
        // The same entries as Rx*Ry*Rz with every product and sum grouped exactly as
        // BuildRotMatrix must compute them; a different grouping can change the last bit of long
        // double results.
        const Extended expected[3][3] = {
            {c2 * c3, -(c2 * s3), s2},
            {((s1 * s2) * c3) + (c1 * s3), -((s1 * s2) * s3) + (c1 * c3), -(s1 * c2)},
            {-((c1 * s2) * c3) + (s1 * s3), ((c1 * s2) * s3) + (s1 * c3), c1 * c2}};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_TRUE(SameBits(view.RotMatrix[i][j], expected[i][j])) << "R" << i + 1 << j + 1;
    }
}

TEST(BuildRotMatrixTest, ZeroAnglesGiveTheIdentity) {
    ViewState view;
    // A stale value, to show that the matrix is overwritten rather than updated.
    view.RotMatrix[0][1] = 7;
    BuildRotMatrix(view, 0, 0, 0);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(view.RotMatrix[i][j], i == j ? 1 : 0);
}

// Input to ProjectPoint: the centre, scale and shift of the view, and an already rotated x and z,
// with the expected pixel.
struct ProjectionCase {
    const char* name;
    std::int32_t centerX, centerY;
    Extended scale, shiftX, shiftY;
    Extended rx, rz;
    std::int32_t px, py;
};

void PrintTo(const ProjectionCase& c, std::ostream* os) { *os << c.name; }

class ProjectPointTest : public ::testing::TestWithParam<ProjectionCase> {};

// From the cases below, pixel x is CenterX + rx * Scale / 2 + ShiftX and pixel y is CenterY + rz *
// Scale / 2 + ShiftY. Rounding is applied to that whole sum with halves going to even, and the
// result is clamped to the 32-bit range.
TEST_P(ProjectPointTest, RoundsHalvesToEvenAndClamps) {
    const ProjectionCase& c = GetParam();
    ViewState view;
    view.CenterX = c.centerX;
    view.CenterY = c.centerY;
    view.Scale = c.scale;
    view.ShiftX = c.shiftX;
    view.ShiftY = c.shiftY;
    const auto [x, y] = ProjectPoint(view, c.rx, c.rz);
    EXPECT_EQ(x, c.px);
    EXPECT_EQ(y, c.py);
}

// NaN maps to IntMin on both axes, as the NotANumber case expects.
constexpr Extended NaN = std::numeric_limits<Extended>::quiet_NaN();

// Worked examples: HalfDownToEven gives 302 + 30.5 = 332.5, which rounds to 332, and 102 - 14.5 =
// 87.5, which rounds to 88. ShiftBeforeRounding gives 302.5, which rounds to 302, showing the
// shift is added before rounding. NegativeScaleMirrorsAboutShiftedCentre gives 302 - 30 + 10 = 282
// and 102 + 15 + 20 = 137. JustBeyondRange clamps 2147483647.6 to IntMax.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProjectPointTest,
    ::testing::Values(
        // Scale 2 makes the rotated coordinate the pixel offset itself.
        ProjectionCase{"HalfDownToEven", 302, 102, 2, 0, 0, 30.5L, -14.5L, 332, 88},
        ProjectionCase{"HalfUpToEven", 302, 102, 2, 0, 0, 31.5L, -15.5L, 334, 86},
        ProjectionCase{"NotAHalf", 302, 102, 2, 0, 0, 30.5001L, -14.4999L, 333, 88},
        ProjectionCase{"NegativeHalves", 302, 102, 2, 0, 0, -304.5L, -105.5L, -2, -4},
        ProjectionCase{"ShiftBeforeRounding", 302, 102, 2, 0.5L, -0.5L, 0, 0, 302, 102},
        ProjectionCase{"ShiftMoves", 302, 102, 120, 7, -3, 0.5L, -0.25L, 339, 84},
        ProjectionCase{"NegativeScaleMirrors", 302, 102, -120, 0, 0, 0.5L, -0.25L, 272, 117},
        ProjectionCase{"NegativeScaleMirrorsAboutShiftedCentre", 302, 102, -120, 10, 20, 0.5L,
                       -0.25L, 282, 137},
        ProjectionCase{"ZeroScaleCollapses", 302, 102, 0, 7, -3, 0.5L, -0.25L, 309, 99},
        ProjectionCase{"LargestInRange", 0, 0, 2, 0, 0, 2147483647.4L, -2147483648.4L, IntMax,
                       IntMin},
        ProjectionCase{"JustBeyondRange", 0, 0, 2, 0, 0, 2147483647.6L, -2147483648.6L, IntMax,
                       IntMin},
        ProjectionCase{"FarBeyondRange", 302, 102, 120, 0, 0, 1e30L, -1e30L, IntMax, IntMin},
        ProjectionCase{"Infinite", 302, 102, 120, 0, 0, Inf, -Inf, IntMax, IntMin},
        ProjectionCase{"NotANumber", 302, 102, 120, 0, 0, NaN, NaN, IntMin, IntMin}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SetCenterTest, HalvesRoundToEven) {
    struct Case {
        int width, height, centerX, centerY;
    };
    // The centre is half the width or height, rounded with halves to even. For example, 607/2 =
    // 303.5 gives 304, 203/2 = 101.5 gives 102, 205/2 = 102.5 gives 102, and -5/2 = -2.5 gives -2.
    const Case cases[] = {{605, 204, 302, 102}, {607, 203, 304, 102}, {606, 205, 303, 102},
                          {1, 3, 0, 2},         {0, 0, 0, 0},         {-5, -3, -2, -2}};
    for (const Case& c : cases) {
        ViewState view;
        SetCenter(view, c.width, c.height);
        EXPECT_EQ(view.CenterX, c.centerX) << c.width;
        EXPECT_EQ(view.CenterY, c.centerY) << c.height;
    }
}

// Every slot holds a distinct point with depth 5, and the matrix is the identity, so a projected
// slot i lands at (302 + round(0.6 i), 102 - round(0.6 i)).
class ProjectMivonsTest : public ::testing::Test {
protected:
    void SetUp() override {
        view = StartupView();
        BuildRotMatrix(view, 0, 0, 0);
        // -999 marks a pixel that has not been written, so any projection shows up as a change.
        view.ScreenX.fill(-999);
        view.ScreenY.fill(-999);
        for (int i = 1; i <= MaxSlots; ++i) {
            sim.ViewX[i] = 0.01L * i;
            sim.ViewY[i] = 5;
            sim.ViewZ[i] = -0.01L * i;
        }
    }
    SimState sim = EmptySim();
    ViewState view;
};

TEST_F(ProjectMivonsTest, WithoutLiveMivonsNothingChanges) {
    ProjectMivons(sim, view);
    for (int i = 1; i <= MaxSlots; ++i) {
        EXPECT_EQ(view.ScreenX[i], -999);
        EXPECT_EQ(view.ScreenY[i], -999);
    }
}

TEST_F(ProjectMivonsTest, OnlyLiveSlotsUpToSlotCountAreProjected) {
    sim.Gravon[3] = 1;
    sim.Gravon[48] = 1;
    // Slot 48 is live but lies beyond SlotCount, so it must stay unprojected.
    sim.SlotCount = 47;
    ProjectMivons(sim, view);
    EXPECT_EQ(view.ScreenX[3], 302 + 2);  // 0.03 * 60 = 1.8
    EXPECT_EQ(view.ScreenY[3], 102 - 2);
    for (int i : {1, 2, 4, 48}) {
        EXPECT_EQ(view.ScreenX[i], -999) << i;
        EXPECT_EQ(view.ScreenY[i], -999) << i;
    }
}

TEST_F(ProjectMivonsTest, DepthDoesNotMoveThePixelWithoutTurning) {
    sim.Gravon[10] = 1;
    ProjectMivons(sim, view);
    const auto before = std::pair(view.ScreenX[10], view.ScreenY[10]);
    // With the identity matrix, y is the depth, which ProjectPoint ignores.
    sim.ViewY[10] = -1e6L;
    ProjectMivons(sim, view);
    EXPECT_EQ(std::pair(view.ScreenX[10], view.ScreenY[10]), before);
}

TEST(RotateFigureTest, UsesTheOldCoordinatesForAllThree) {
    SimState sim = EmptySim();
    ViewState view = StartupView();
    sim.ViewX[1] = 1, sim.ViewY[1] = 2, sim.ViewZ[1] = 3;
    // If the new y were used to compute z, z would come out as -3 instead of 2.
    BuildRotMatrix(view, HalfPi, 0, 0);  // (x, y, z) -> (x, -z, y)
    RotateFigure(sim, view, 1);
    EXPECT_LT(fabsl(sim.ViewX[1] - 1), 1e-17L);
    EXPECT_LT(fabsl(sim.ViewY[1] + 3), 1e-17L);
    EXPECT_LT(fabsl(sim.ViewZ[1] - 2), 1e-17L);
}

TEST(RotateFigureTest, TurnsExactlyTheFirstCountSlotsWhateverTheFlags) {
    // -5 and 0 turn nothing, and 100 covers every slot. Gravon is never set here, so the turning
    // does not depend on the live flags.
    for (int count : {-5, 0, 1, 19, 48, 100}) {
        SimState sim = EmptySim();
        ViewState view = StartupView();
        view.ScreenX.fill(-999);
        for (int i = 1; i <= MaxSlots; ++i) sim.ViewX[i] = 1;
        // A turned slot has y = 1; one left alone keeps y = 0.
        BuildRotMatrix(view, 0, 0, HalfPi);  // (1, 0, 0) -> (0, 1, 0)
        RotateFigure(sim, view, count);
        for (int i = 1; i <= MaxSlots; ++i) {
            const bool turned = i <= count;
            EXPECT_EQ(sim.ViewY[i] > 0.5L, turned) << count << " slot " << i;
            EXPECT_EQ(view.ScreenX[i] == -999, !turned) << count << " slot " << i;
        }
    }
}

}  // namespace
