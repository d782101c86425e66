/*
 * Tests the drag and arrow helpers by projecting their results back to pixels with the same
 * rotation and projection used for drawing. A parameterised suite runs every view case over sample
 * points and drags and checks that DragPosition and DragVelocity land exactly on the dragged pixel
 * while keeping the line-of-sight part. Hand-worked cases on the startup view pin concrete
 * coordinates. Refusal tests expect an empty optional for zero or non-finite scale and for
 * non-finite or unprojectable inputs. ArrowTime tests check that the chosen time is a round number
 * that keeps the longest on-screen arrow readable, and when a current time is kept.
 */
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "RecordingCanvas.h"
#include "core/ExactText.h"
#include "tests/ExactBits.h"
#include "view/Arrange.h"
#include "view/Camera.h"
#include "ViewTestValues.h"

namespace {


using Pixel = std::pair<std::int32_t, std::int32_t>;

// Goes through MivonsRotation and ProjectModelPoint, so the expected pixel is the one the drawing
// code would produce for this point.
Pixel PixelOf(const ViewState& view, const Vector3& p) {
    return ProjectModelPoint(view, MivonsRotation(view), p.x, p.y, p.z);
}

// ry is the rotated component along the line of sight, which a screen drag must leave unchanged.
Extended DepthOf(const ViewState& view, const Vector3& p) {
    return RotatePoint(MivonsRotation(view), p.x, p.y, p.z).ry;
}

// Uses sqrtl so the length keeps the extended precision of the coordinates.
Extended Length(const Vector3& v) { return sqrtl(v.x * v.x + v.y * v.y + v.z * v.z); }
Vector3 Minus(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

Pixel Moved(Pixel p, int dx, int dy) { return {p.first + dx, p.second + dy}; }

// Angles, scale and shift are passed to TurnedView; name labels the case in output and in the
// generated test names.
struct ViewCase {
    const char* name;
    Extended teta, psi, phi;
    Extended scale;
    Extended shiftX, shiftY;
};

void PrintTo(const ViewCase& c, std::ostream* os) { *os << c.name; }

// The cases cover zero angles, exact quarter turns, a large zoom with a shift, a scale below one
// pixel per unit, and negative scales that mirror the picture.
const ViewCase ViewCases[] = {
    {"Startup", 0, 0, 0, 120, 0, 0},
    {"Turned", 0.3L, 0.2L, 0.1L, 120, 0, 0},
    {"QuarterTurns", HalfPi, HalfPi, -HalfPi, 120, 0, 0},
    {"TurnedZoomedShifted", -1.1L, 2.5L, 0.7L, 3000, 12.5L, -7.25L},
    {"SmallScale", 2.0L, -0.4L, 1.3L, 0.75L, -3, 4},
    {"NegativeScale", 0.5L, 1.5L, -2.5L, -120, 20, 0},
    {"NegativeFractionalScale", -0.9L, 0.05L, 3.0L, -37.5L, 0.5L, 0.5L},
};

const Vector3 Points[] = {{0.5L, 0.3L, -0.25L}, {-1.2L, 0.8L, 0.05L}, {1e-3L, -2e-3L, 0}, {0, 0, 0}, {3, -4, 7}};
const std::pair<int, int> Drags[] = {{1, 0}, {0, -1}, {13, -7}, {-40, 25}, {250, 90}, {-1, -1}};

class ArrangeTest : public ::testing::TestWithParam<ViewCase> {
protected:
    // c must be declared before view, because members initialise in declaration order and view
    // reads c.
    const ViewCase& c = GetParam();
    const ViewState view = TurnedView(c.teta, c.psi, c.phi, c.scale, c.shiftX, c.shiftY);
};

TEST_P(ArrangeTest, ADraggedMivonLandsExactlyWhereTheDragEndedAtItsDepth) {
    for (const Vector3& p : Points)
        for (const auto& [dx, dy] : Drags) {
            const auto moved = DragPosition(view, p, dx, dy);
            ASSERT_TRUE(moved) << dx << ", " << dy;
            EXPECT_EQ(PixelOf(view, *moved), Moved(PixelOf(view, p), dx, dy)) << dx << ", " << dy;
            EXPECT_NEAR(static_cast<double>(DepthOf(view, *moved)), static_cast<double>(DepthOf(view, p)), 1e-15);
            // The move in the model is the drag over the scale, give or take the half pixel that
            // puts the point on its pixel's centre.
            const Extended pixels = Length(Minus(*moved, p)) * fabsl(view.Scale) / 2;
            const Extended drag = sqrtl(static_cast<Extended>(dx * dx + dy * dy));
            // Snapping to a pixel centre can shift the point by up to half a pixel on each axis,
            // which is sqrt(0.5) ≈ 0.707 pixels at most.
            EXPECT_LE(fabsl(pixels - drag), 0.71L) << dx << ", " << dy;
        }
}

TEST_P(ArrangeTest, ADraggedArrowTipLandsExactlyWhereTheDragEndedAndTheDepthPartStays) {
    const Vector3 velocities[] = {{1, 2, 0}, {-0.03L, 0.5L, 0.2L}, {0, 0, 0}, {40, -25, 3}};
    // A short arrow time such as 1e-3 magnifies the needed velocity change by 1000, so the depth
    // check below allows 1e-12 rather than 1e-15.
    for (const Extended arrowTime : {0.5L, 2.0L, 1e-3L})
        for (const Vector3& p : Points)
            for (const Vector3& v : velocities)
                for (const auto& [dx, dy] : Drags) {
                    const auto changed = DragVelocity(view, p, v, arrowTime, dx, dy);
                    ASSERT_TRUE(changed);
                    EXPECT_EQ(ArrowTip(view, p, *changed, arrowTime), Moved(ArrowTip(view, p, v, arrowTime), dx, dy))
                        << static_cast<double>(arrowTime) << ": " << dx << ", " << dy;
                    // This compares the depth of the velocity itself, not of the tip: only the
                    // screen part of the velocity may change.
                    EXPECT_NEAR(static_cast<double>(DepthOf(view, *changed)), static_cast<double>(DepthOf(view, v)),
                                1e-12);
                }
}

TEST_P(ArrangeTest, TheArrowRunsFromTheMivonToPositionPlusVelocityTimesT) {
    const Vector3 p{0.5L, 0.3L, -0.25L}, v{-0.75L, 0.5L, 1.25L};
    // At time zero the tip coincides with the mivon, so the arrow has no length on screen.
    EXPECT_EQ(ArrowTip(view, p, v, 0), PixelOf(view, p));
    EXPECT_EQ(ArrowTip(view, p, v, 0.5L), PixelOf(view, {p.x + v.x * 0.5L, p.y + v.y * 0.5L, p.z + v.z * 0.5L}));
}

INSTANTIATE_TEST_SUITE_P(Views, ArrangeTest, ::testing::ValuesIn(ViewCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------ by hand

// Startup view: centre (302, 102), scale 120, so a model unit is 60 pixels; with the angles zero
// x runs right, z down and y along the line of sight.
TEST(DragByHandTest, WithoutTurningADragMovesXAndZAndKeepsYBitForBit) {
    // At zero angles the pixel is (302 + 60x, 102 + 60z): for p that is (302 + 30, 102 - 15) =
    // (332, 87).
    ViewState view = StartupView();
    const Vector3 p{0.5L, 0.3L, -0.25L};  // pixel (332, 87)
    ASSERT_EQ(PixelOf(view, p), Pixel(332, 87));
    // A drag of (6, -12) adds 6/60 = 0.1 to x and -12/60 = -0.2 to z, giving (0.6, 0.3, -0.45) at
    // pixel (338, 75).
    const auto moved = DragPosition(view, p, 6, -12);
    ASSERT_TRUE(moved);
    EXPECT_NEAR(static_cast<double>(moved->x), 0.6, 1e-18);
    // y is the line of sight at zero angles, so the drag must not touch a single bit of it.
    EXPECT_TRUE(SameBits(moved->y, 0.3L));
    EXPECT_NEAR(static_cast<double>(moved->z), -0.45, 1e-18);
    EXPECT_EQ(PixelOf(view, *moved), Pixel(338, 75));
}

TEST(DragByHandTest, UnderANegativeScaleADragToTheRightMovesTowardsNegativeX) {
    ViewState view = StartupView();
    view.Scale = -120;
    // A negative scale mirrors both axes, so 6 pixels to the right is -6/60 = -0.1 in x.
    const auto moved = DragPosition(view, {0, 0, 0}, 6, 0);
    ASSERT_TRUE(moved);
    EXPECT_NEAR(static_cast<double>(moved->x), -0.1, 1e-18);
    EXPECT_TRUE(SameBits(moved->y, 0.0L));
    EXPECT_NEAR(static_cast<double>(moved->z), 0, 1e-18);
}

TEST(DragByHandTest, AQuarterTurnAboutTheVerticalMakesTheDragMoveY) {
    // The third angle turns about the model's z axis: x goes along the line of sight and y across.
    ViewState view = StartupView();
    view.Phi = HalfPi;
    // After the turn, 30 pixels to the right becomes 30/60 = 0.5 along -y.
    const auto moved = DragPosition(view, {0, 0, 0}, 30, 0);
    ASSERT_TRUE(moved);
    EXPECT_NEAR(static_cast<double>(moved->x), 0, 1e-18);
    EXPECT_NEAR(static_cast<double>(moved->y), -0.5, 1e-18);
    EXPECT_NEAR(static_cast<double>(moved->z), 0, 1e-18);
}

TEST(DragByHandTest, TheMovedPointSitsOnThePixelCentre) {
    // 0.2125 * 60 = 12.75 pixels: drawn at 315, moved by 1 it sits at 316 exactly, not 316.75.
    ViewState view = StartupView();
    const auto moved = DragPosition(view, {0.2125L, 0, 0}, 1, 0);
    ASSERT_TRUE(moved);
    // The result comes from the target pixel's centre, (316 - 302)/60, rather than from 0.2125 +
    // 1/60, which would land at 316.75.
    EXPECT_NEAR(static_cast<double>(moved->x), 14.0 / 60, 1e-18);
}

TEST(DragByHandTest, AVelocityDragSetsTheScreenPartAndKeepsTheDepthPart) {
    ViewState view = StartupView();
    const Vector3 p{0.5L, 0.3L, -0.25L}, v{1, 2, 0};
    // The tip, p + v / 2 = (1, 1.3, -0.25), is at (362, 87); dragged to (332, 117) it is (0.5, 1.3, 0.25).
    ASSERT_EQ(ArrowTip(view, p, v, 0.5L), Pixel(362, 87));
    // Tip target (0.5, 1.3, 0.25) minus p is (0, 1, 0.5); divided by the arrow time 0.5 that gives
    // the velocity (0, 2, 1).
    const auto changed = DragVelocity(view, p, v, 0.5L, -30, 30);
    ASSERT_TRUE(changed);
    EXPECT_NEAR(static_cast<double>(changed->x), 0, 1e-17);
    EXPECT_TRUE(SameBits(changed->y, 2.0L));
    EXPECT_NEAR(static_cast<double>(changed->z), 1, 1e-17);
}

// ------------------------------------------------------------------ drags without a result

TEST(DragRefusedTest, NoDragDoesAnythingAtZeroOrNonFiniteScale) {
    ViewState view = StartupView();
    // Negative zero is listed apart from zero because it compares equal but has different bits.
    for (const Extended scale : {Extended{0}, -Extended{0}, Inf, std::numeric_limits<Extended>::quiet_NaN()}) {
        view.Scale = scale;
        EXPECT_FALSE(DragPosition(view, {0.5L, 0.3L, -0.25L}, 5, 5)) << static_cast<double>(scale);
        EXPECT_FALSE(DragVelocity(view, {0.5L, 0.3L, -0.25L}, {1, 0, 0}, 1, 5, 5)) << static_cast<double>(scale);
    }
}

TEST(DragRefusedTest, NonFinitePointsVelocitiesAndArrowTimesHaveNoResult) {
    const ViewState view = StartupView();
    const Extended nan = std::numeric_limits<Extended>::quiet_NaN();
    EXPECT_FALSE(DragPosition(view, {nan, 0, 0}, 1, 1));
    EXPECT_FALSE(DragPosition(view, {0, Inf, 0}, 1, 1));
    EXPECT_FALSE(DragVelocity(view, {0, 0, 0}, {0, 0, nan}, 1, 1, 1));
    EXPECT_FALSE(DragVelocity(view, {Inf, 0, 0}, {0, 0, 0}, 1, 1, 1));
    // A zero, negative, infinite or NaN arrow time makes the tip undefined, so every such call
    // must be refused.
    for (const Extended t : {Extended{0}, Extended{-1}, Inf, nan})
        EXPECT_FALSE(DragVelocity(view, {0, 0, 0}, {1, 0, 0}, t, 1, 1)) << static_cast<double>(t);
}

TEST(DragRefusedTest, APointDrawnBeyondThe32BitRangeHasNoResult) {
    const ViewState view = StartupView();
    // 1e30 times 60 pixels lies far outside the 32-bit pixel range, and even a drag back towards
    // the centre gives no result.
    EXPECT_FALSE(DragPosition(view, {1e30L, 0, 0}, -5, 0));
    EXPECT_FALSE(DragPosition(view, {0, 0, -1e30L}, 0, 5));
}

// ------------------------------------------------------------------ the arrow time

SimState WithVelocities(const std::vector<std::pair<int, Vector3>>& mivons) {
    // Each listed slot is made live with Gravon 1 and gets its velocity as V, U, W for x, y, z;
    // other slots keep what EmptySim gave them.
    SimState sim = EmptySim();
    for (const auto& [slot, v] : mivons) {
        sim.Gravon[slot] = 1;
        sim.V[slot] = v.x;
        sim.U[slot] = v.y;
        sim.W[slot] = v.z;
    }
    return sim;
}

// current is the arrow time already in use, if any; expected is compared bit for bit.
struct ArrowTimeCase {
    const char* name;
    Extended scale;
    std::vector<std::pair<int, Vector3>> mivons;
    std::vector<int> slots;
    std::optional<Extended> current;
    Extended expected;
};

void PrintTo(const ArrowTimeCase& c, std::ostream* os) { *os << c.name; }

// At scale 120 a speed of 1 across the screen is 60 pixels per time unit, at scale 100 it is 50.
const ArrowTimeCase ArrowTimeCases[] = {
    {"OneAcross", 120, {{1, {1, 0, 0}}}, {1}, std::nullopt, 0.5L},  // 60 px: 0.5 gives 30
    {"ExactlyFiftyPixelsGivesOne", 100, {{1, {1, 0, 0}}}, {1}, std::nullopt, 1},
    {"TheLongestOfTheSlots", 120, {{1, {1, 0, 0}}, {2, {0, 3, -10}}}, {1, 2}, std::nullopt, 0.05L},  // 600 px
    {"SlotsNotAskedForDoNotCount", 120, {{1, {1, 0, 0}}, {2, {0, 0, -10}}}, {1}, std::nullopt, 0.5L},
    {"DeadSlotsDoNotCount", 120, {{1, {1, 0, 0}}}, {1, 5}, std::nullopt, 0.5L},
    {"NegativeScaleAsPositive", -120, {{1, {0, 0, 1}}}, {1}, std::nullopt, 0.5L},
    {"SlowGivesALongTime", 120, {{1, {0.0003L, 0.0004L, 0}}}, {1}, std::nullopt, 2000},  // 0.018 px
    {"FastGivesAShortTime", 100, {{1, {3e6L, 0, 0}}}, {1}, std::nullopt, 2e-7L},  // 1.5e8 px: 30 px
    {"AlongTheLineOfSightOnlyGivesOne", 120, {{1, {0, 7, 0}}}, {1}, std::nullopt, 1},
    {"NoSlotsGivesOne", 120, {{1, {1, 0, 0}}}, {}, std::nullopt, 1},
    {"AtZeroScaleTheCurrentStays", 0, {{1, {1, 0, 0}}}, {1}, 0.2L, 0.2L},
    {"AReadableCurrentStays", 120, {{1, {1, 0, 0}}}, {1}, 0.2L, 0.2L},          // 12 px
    {"AReadableLongCurrentStays", 120, {{1, {1, 0, 0}}}, {1}, 1.5L, 1.5L},     // 90 px
    {"ACurrentAtOneHundredPixelsStays", 100, {{1, {2, 0, 0}}}, {1}, 1, 1},
    {"ACurrentAtTenPixelsStays", 80, {{1, {2, 0, 0}}}, {1}, 0.125L, 0.125L},
    {"TooShortACurrentGoes", 120, {{1, {1, 0, 0}}}, {1}, 0.1L, 0.5L},           // 6 px
    {"TooLongACurrentGoes", 120, {{1, {1, 0, 0}}}, {1}, 2, 0.5L},               // 120 px
    {"ANonPositiveCurrentIsNoCurrent", 120, {{1, {0, 7, 0}}}, {1}, -3, 1},
};

class ArrowTimeTest : public ::testing::TestWithParam<ArrowTimeCase> {};

// The cases put the readable band for a kept current time at 10 to 100 pixels, both ends included:
// scale 80 and speed 2 give 80 pixels per time unit, so 0.125 is 10 pixels and stays. A new time
// targets about 20 to 50 pixels: scale 100 and speed 3e6 give 1.5e8 pixels per unit, so 2e-7 gives
// 30. Speed along the line of sight does not count: (0, 7, 0) draws no length, and the time falls
// back to 1.
TEST_P(ArrowTimeTest, IsTheRoundTimeThatKeepsTheLongestArrowReadable) {
    const ArrowTimeCase& c = GetParam();
    ViewState view = StartupView();
    view.Scale = c.scale;
    const SimState sim = WithVelocities(c.mivons);
    const Extended t = ArrowTime(view, sim, c.slots, c.current);
    // The exact text shows the full decimal of both values, since a one-ulp difference fails
    // SameBits.
    EXPECT_TRUE(SameBits(t, c.expected)) << ExtendedToExactText(t) << " instead of " << ExtendedToExactText(c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ArrowTimeTest, ::testing::ValuesIn(ArrowTimeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// 1, 2 or 5 times a power of ten, as the extended value nearest to that decimal.
bool IsRoundNumber(Extended t) {
    for (const int mantissa : {1, 2, 5}) {
        // For t = 0.05 and mantissa 5, log10(0.01) rounds to -2, giving the text 5e-2.
        const long exponent = lroundl(log10l(t / mantissa));
        const std::string decimal = std::to_string(mantissa) + "e" + std::to_string(exponent);
        // The time must be bit-identical to the parsed decimal, not merely close to it.
        if (SameBits(t, *ExactTextToExtended(decimal))) return true;
    }
    return false;
}

TEST(ArrowTimeRuleTest, OverManySpeedsTheTimeIsOneTwoOrFiveTimesAPowerOfTenAndTheArrow20To50Pixels) {
    ViewState view = StartupView();
    view.Teta = 0.3L;
    view.Psi = -1.2L;
    view.Phi = 2.0L;
    const RotationMatrix r = MivonsRotation(view);
    // The speed grows by a factor of 1.37 per step, so the rounding rule is tested at many points
    // between each two powers of ten.
    for (Extended speed = 1e-9L; speed < 1e12L; speed *= 1.37L) {
        const SimState sim = WithVelocities({{4, {speed, -speed / 3, speed / 2}}});
        const std::array<int, 1> slots{4};
        // Called without a current time, so a fresh round time is always chosen.
        const Extended t = ArrowTime(view, sim, slots);
        const std::string text = ExtendedToExactText(t);
        EXPECT_TRUE(IsRoundNumber(t)) << text;
        const RotatedPoint v = RotatePoint(r, sim.V[4], sim.U[4], sim.W[4]);
        // Only the rx and rz components show on screen; at scale 120 each unit is 60 pixels.
        const Extended pixels = sqrtl(v.rx * v.rx + v.rz * v.rz) * 60 * t;
        EXPECT_GT(pixels, 20) << text;
        EXPECT_LE(pixels, 50) << text;
    }
}

}  // namespace
