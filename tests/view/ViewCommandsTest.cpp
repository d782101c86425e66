/*
 * Checks the view commands (turn buttons, mouse drags, the spin timer, zooming, the track bar,
 * number display, shifting and centring) against the scene they change. Each fixture test builds a
 * figure into the simulation, sends one or more commands through a Scene over its own sim, view
 * and canvas, and then reads back the view's angles, increments, scale and shift, the rotated
 * display points, or the recorded drawing. A spiral is turned by rotating its display points while
 * the view's angles stay at zero; mivons are turned by changing the view's angles. Float results
 * are compared bit for bit where the arithmetic is exact.
 */
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "RecordingCanvas.h"
#include "figures/Figures.h"
#include "tests/ExactBits.h"
#include "view/Camera.h"
#include "view/ViewCommands.h"
#include "ViewTestValues.h"

namespace {

using Kind = RecordingCanvas::Kind;

struct Point {
    Extended x, y, z;
};

// A point turned by the matrix of three angles, the matrix itself tested with the camera.
Point Turned(Point p, Extended first, Extended second, Extended third) {
    // The scratch state only lends its matrix, so the expected rotation comes from the same code
    // the camera uses.
    ViewState scratch;
    BuildRotMatrix(scratch, first, second, third);
    const RotationMatrix& r = scratch.RotMatrix;
    return {r[0][0] * p.x + r[0][1] * p.y + r[0][2] * p.z,
            r[1][0] * p.x + r[1][1] * p.y + r[1][2] * p.z,
            r[2][0] * p.x + r[2][1] * p.y + r[2][2] * p.z};
}

// Figure 1 gives four mivons; the pixel and text counts of 4 below come from that.
class ViewCommandsTest : public ::testing::Test {
protected:
    void UseMivons() {
        sim.SpiralMode = false;
        BuildFigure(sim, 1);
    }
    void UseSpiral() {
        sim.SpiralMode = true;
        BuildFigure(sim, 1);
    }
    Point ViewPoint(int k) const { return {sim.ViewX[k], sim.ViewY[k], sim.ViewZ[k]}; }
    // Lets a test check that a command left no increment behind that a later timer tick could
    // apply.
    void ExpectNoSpin() const {
        EXPECT_EQ(view.DTeta, 0);
        EXPECT_EQ(view.DPsi, 0);
        EXPECT_EQ(view.DPhi, 0);
    }
    void ExpectPoint(int k, Point expected) const {
        // Spiral points are compared within 1e-17 rather than bit for bit, since a rotation by
        // long double products may round differently.
        EXPECT_LT(fabsl(sim.ViewX[k] - expected.x), 1e-17L);
        EXPECT_LT(fabsl(sim.ViewY[k] - expected.y), 1e-17L);
        EXPECT_LT(fabsl(sim.ViewZ[k] - expected.z), 1e-17L);
    }
    // A redraw is recognised by its first recorded operation being the background fill; an empty
    // canvas means nothing was drawn.
    bool Redrawn() const { return !canvas.ops.empty() && canvas.ops.front().kind == Kind::Fill; }

    SimState sim = EmptySim();
    ViewState view = StartupView();
    RecordingCanvas canvas;
    // Declared after sim, view and canvas, so those members are built before the scene is made
    // from them.
    Scene scene{sim, view, canvas, Area};
};

struct TurnCase {
    const char* name;
    TurnButton button;
    int axis;  // 0 Teta, 1 Psi, 2 Phi
    int sign;
};

void PrintTo(const TurnCase& c, std::ostream* os) { *os << c.name; }

class TurnButtonTest : public ViewCommandsTest, public ::testing::WithParamInterface<TurnCase> {
protected:
    // Returns a pointer to member, so one parameterised test can read or set any of the three
    // angles by its axis number.
    static Extended ViewState::*Angle(int axis) {
        return axis == 0 ? &ViewState::Teta : axis == 1 ? &ViewState::Psi : &ViewState::Phi;
    }
    static Extended ViewState::*Increment(int axis) {
        return axis == 0 ? &ViewState::DTeta : axis == 1 ? &ViewState::DPsi : &ViewState::DPhi;
    }
};

TEST_P(TurnButtonTest, TurnsTheMivonsOneStepAndLeavesNoSpin) {
    const TurnCase& c = GetParam();
    UseMivons();
    Turn(scene, c.button);
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_TRUE(SameBits(view.*Angle(axis), axis == c.axis ? c.sign * 0.01L : 0)) << axis;
    ExpectNoSpin();
    // The redraw came after the angle changed.
    ViewState fresh = StartupView();
    fresh.*Angle(c.axis) = c.sign * 0.01L;
    RecordingCanvas expected;
    DrawMivons(sim, fresh, expected, Area);
    ASSERT_TRUE(Redrawn());
    ASSERT_EQ(canvas.ops.size(), expected.ops.size());
    // Starts at 1 to skip the background fill and compares each later operation's position with a
    // drawing made from a fresh view already turned by that step.
    for (std::size_t i = 1; i < canvas.ops.size(); ++i) {
        EXPECT_EQ(canvas.ops[i].x1, expected.ops[i].x1);
        EXPECT_EQ(canvas.ops[i].y1, expected.ops[i].y1);
    }
}

TEST_P(TurnButtonTest, TurnsTheSpiralImageItselfOnce) {
    const TurnCase& c = GetParam();
    UseSpiral();
    const Point before = ViewPoint(13);
    Turn(scene, c.button);
    Extended angles[3] = {0, 0, 0};
    angles[c.axis] = c.sign * 0.01L;
    // The view's angles stay 0 here, so the spiral's turn must be stored in its display points.
    ExpectPoint(13, Turned(before, angles[0], angles[1], angles[2]));
    EXPECT_EQ(view.Teta, 0);
    EXPECT_EQ(view.Psi, 0);
    EXPECT_EQ(view.Phi, 0);
    ExpectNoSpin();
    EXPECT_EQ(canvas.Only(Kind::Line).size(), 51u);
}

TEST_P(TurnButtonTest, AddsALeftOverIncrementOfItsOwnAxisOnly) {
    const TurnCase& c = GetParam();
    UseMivons();
    view.DTeta = view.DPsi = view.DPhi = 0.25L;
    Turn(scene, c.button);
    // A leftover increment on the button's own axis is folded into the angle with the step, e.g.
    // 0.25 + 0.01, and then cleared; the other two increments keep 0.25 and their angles stay 0.
    const Extended own = c.sign > 0 ? 0.25L + 0.01L : 0.25L - 0.01L;
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_TRUE(SameBits(view.*Angle(axis), axis == c.axis ? own : 0)) << axis;
        EXPECT_TRUE(SameBits(view.*Increment(axis), axis == c.axis ? 0 : 0.25L)) << axis;
    }
}

INSTANTIATE_TEST_SUITE_P(Buttons, TurnButtonTest,
                         ::testing::Values(TurnCase{"MivTeta", TurnButton::MivTeta, 0, -1},
                                           TurnCase{"MivTeta1", TurnButton::MivTeta1, 0, 1},
                                           TurnCase{"MivPsi", TurnButton::MivPsi, 1, -1},
                                           TurnCase{"MivPsi1", TurnButton::MivPsi1, 1, 1},
                                           TurnCase{"MivPhi", TurnButton::MivPhi, 2, 1},
                                           TurnCase{"MivPhi1", TurnButton::MivPhi1, 2, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ViewCommandsTest, DownThenUpTurnsBackExactly) {
    UseMivons();
    Turn(scene, TurnButton::MivTeta1);
    // Adding and then subtracting 0.01 must land exactly on 0.
    EXPECT_TRUE(SameBits(view.Teta, 0.01L));
    Turn(scene, TurnButton::MivTeta);
    EXPECT_TRUE(SameBits(view.Teta, 0.0L));
}

class LeftDragTest : public ViewCommandsTest, public ::testing::WithParamInterface<MouseButton> {};

TEST_P(LeftDragTest, TurnsTheMivonsByTheDragAndLeavesNoSpin) {
    UseMivons();
    // SpinOn is set to show that a drag on mivons still leaves no increment.
    view.SpinOn = true;  // spin is for the spiral only
    MouseDown(view, GetParam(), 100, 100);
    // Pressing only records the position and draws nothing.
    EXPECT_TRUE(canvas.ops.empty());
    MouseUp(scene, GetParam(), 150, 120);
    // A drag of 50 pixels right and 20 down turns Phi by -50 steps and Teta by +20 steps of 0.01;
    // the tolerance checks that follow confirm these are -0.5 and 0.2.
    EXPECT_TRUE(SameBits(view.Phi, 0 - 50 * 0.01L));
    EXPECT_TRUE(SameBits(view.Teta, 0 + 20 * 0.01L));
    EXPECT_LT(fabsl(view.Phi + 0.5L), 1e-18L);
    EXPECT_LT(fabsl(view.Teta - 0.2L), 1e-18L);
    EXPECT_EQ(view.Psi, 0);
    ExpectNoSpin();
    EXPECT_TRUE(Redrawn());
    EXPECT_EQ(canvas.Only(Kind::Pixel).size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(Buttons, LeftDragTest,
                         ::testing::Values(MouseButton::Left, MouseButton::Middle));

TEST_F(ViewCommandsTest, RightDragUpEnlargesAndTurnsAboutTheDepthAxis) {
    UseMivons();
    // The earlier left press shows that the right press keeps its own start point and leaves the
    // left one alone.
    MouseDown(view, MouseButton::Left, 1, 1);
    MouseDown(view, MouseButton::Right, 200, 100);
    EXPECT_EQ(view.LeftDownX, 1);
    EXPECT_EQ(view.RightDownX, 200);
    EXPECT_EQ(view.RightDownY, 100);
    MouseUp(scene, MouseButton::Right, 203, 90);
    // Moving up 10 pixels adds 10 × 3 (the default scale step) to 120, giving 150; moving 3 pixels
    // right turns Psi by -3 steps.
    EXPECT_TRUE(SameBits(view.Scale, 150));
    EXPECT_TRUE(SameBits(view.Psi, 0 - 3 * 0.01L));
    EXPECT_EQ(view.Teta, 0);
    EXPECT_EQ(view.Phi, 0);
    ExpectNoSpin();
}

TEST_F(ViewCommandsTest, LongDragDownCanTurnTheScaleNegative) {
    UseMivons();
    MouseDown(view, MouseButton::Right, 0, 0);
    MouseUp(scene, MouseButton::Right, 0, 50);
    // Moving down 50 pixels takes 50 × 3 = 150 from 120, leaving -30.
    EXPECT_TRUE(SameBits(view.Scale, -30));
    // Mirrored: slot 1 at (0.212, 0.212, -0.212) moves 3.18 pixels left of and below the centre.
    EXPECT_EQ(view.ScreenX[1], 302 - 3);
    EXPECT_EQ(view.ScreenY[1], 102 + 3);
}

TEST_F(ViewCommandsTest, ReleaseWithoutPressMeasuresFromTheOrigin) {
    UseMivons();
    MouseUp(scene, MouseButton::Left, 10, 0);
    // With no press, the start point is the origin, so the 10-pixel drag turns Phi by -10 steps.
    EXPECT_TRUE(SameBits(view.Phi, 0 - 10 * 0.01L));
}

TEST_F(ViewCommandsTest, SpiralDragWithShowSpinKeepsTurningUntilStopped) {
    UseSpiral();
    view.SpinOn = true;
    const Point start = ViewPoint(3);
    MouseDown(view, MouseButton::Left, 50, 50);
    MouseUp(scene, MouseButton::Left, 50, 60);
    const Extended spin = 0 + 10 * 0.01L;
    // With spin on, the drag becomes an increment on Teta and the points are turned once at once,
    // while Teta itself stays 0.
    EXPECT_TRUE(SameBits(view.DTeta, spin));
    EXPECT_EQ(view.Teta, 0);
    const Point once = Turned(start, spin, 0, 0);
    ExpectPoint(3, once);

    canvas.ops.clear();
    TimerTick(scene);
    EXPECT_TRUE(Redrawn());
    // Each tick turns the points again by the stored increment.
    const Point twice = Turned(once, spin, 0, 0);
    ExpectPoint(3, twice);

    MouseDown(view, MouseButton::Left, 50, 50);
    MouseUp(scene, MouseButton::Left, 50, 60);
    // A second drag adds its 0.1 to the increment already held rather than replacing it.
    EXPECT_TRUE(SameBits(view.DTeta, spin + 10 * 0.01L));
    const Point thrice = Turned(twice, spin + 10 * 0.01L, 0, 0);
    ExpectPoint(3, thrice);

    canvas.ops.clear();
    StopSpin(scene);
    ExpectNoSpin();
    EXPECT_TRUE(Redrawn());
    // Stopping clears the increments and redraws without turning; a later tick moves nothing.
    ExpectPoint(3, thrice);
    TimerTick(scene);
    ExpectPoint(3, thrice);
}

TEST_F(ViewCommandsTest, SpiralDragWithoutShowSpinTurnsOnce) {
    UseSpiral();
    const Point start = ViewPoint(3);
    MouseDown(view, MouseButton::Left, 50, 50);
    MouseUp(scene, MouseButton::Left, 50, 60);
    ExpectNoSpin();
    ExpectPoint(3, Turned(start, 10 * 0.01L, 0, 0));
    canvas.ops.clear();
    TimerTick(scene);
    // Without spin no increment is kept, so the timer draws nothing.
    EXPECT_TRUE(canvas.ops.empty());
}

TEST_F(ViewCommandsTest, TimerRedrawsOnlyWhileSpinOn) {
    UseMivons();
    TimerTick(scene);
    EXPECT_TRUE(canvas.ops.empty());
    view.SpinOn = true;
    TimerTick(scene);
    EXPECT_TRUE(Redrawn());
    EXPECT_EQ(canvas.Only(Kind::Pixel).size(), 4u);
}

TEST_F(ViewCommandsTest, ZoomOutSubtractsThreeStepsDownToNineStepsThenDivides) {
    UseMivons();
    // With step 3 and start 120, each zoom out takes 9 while the scale is at least 27 (nine
    // steps): 30 becomes 21. Below 27 it divides by 3, so 21 becomes 7, then 7/3.
    const Extended expected[] = {111, 102, 93, 84, 75, 66, 57, 48, 39, 30, 21, 7, 7.0L / 3, (7.0L / 3) / 3};
    for (const Extended scale : expected) {
        canvas.ops.clear();
        ZoomOut(scene);
        EXPECT_TRUE(SameBits(view.Scale, scale)) << static_cast<double>(scale);
        EXPECT_TRUE(Redrawn());
    }
}

TEST_F(ViewCommandsTest, ZoomOutAtTheThreshold) {
    struct Case {
        Extended step, scale, expected;
    };
    // At exactly nine steps the scale still shrinks by three steps; just below, it is divided.
    for (const Case& c : {Case{3, 27, 18}, Case{3, 26.999999L, 26.999999L / 3}, Case{0.5L, 4.5L, 3}}) {
        view.ScaleStep = c.step;
        view.Scale = c.scale;
        ZoomOut(scene);
        EXPECT_TRUE(SameBits(view.Scale, c.expected)) << static_cast<double>(c.scale);
    }
}

// Above the threshold each zoom out undoes a zoom in exactly, whatever the track bar's step.
TEST_F(ViewCommandsTest, ZoomOutUndoesZoomIn) {
    for (const Extended step : {0.5L, 1.0L, 3.0L, 7.0L, 50.0L}) {
        view.ScaleStep = step;
        // Starting nine steps above 120 keeps both zoom outs on the subtracting side, so each one
        // reverses an addition of three steps.
        view.Scale = 120 + 9 * step;
        const Extended before = view.Scale;
        ZoomIn(scene);
        ZoomIn(scene);
        ZoomOut(scene);
        ZoomOut(scene);
        EXPECT_TRUE(SameBits(view.Scale, before)) << static_cast<double>(step);
    }
}

TEST_F(ViewCommandsTest, ZoomOutBelowThresholdDividesByTheStep) {
    struct Case {
        Extended step, scale, expected;
    };
    // The divisor is the step itself, not 3: 4 / 0.5 = 8 and 24 / 3 = 8.
    for (const Case& c : {Case{1, 8, 8}, Case{0.5L, 4, 8}, Case{0.5L, 4.4L, 8.8L}, Case{3, 24, 8}}) {
        view.ScaleStep = c.step;
        view.Scale = c.scale;
        ZoomOut(scene);
        EXPECT_TRUE(SameBits(view.Scale, c.expected)) << static_cast<double>(c.scale);
    }
}

TEST_F(ViewCommandsTest, ZoomInAddsThreeSteps) {
    ZoomIn(scene);
    // Three default steps of 3 take 120 to 129; with step 0.5 three steps add 1.5.
    EXPECT_TRUE(SameBits(view.Scale, 129));
    view.ScaleStep = 0.5L;
    ZoomIn(scene);
    EXPECT_TRUE(SameBits(view.Scale, 130.5L));
    EXPECT_TRUE(Redrawn());
}

struct TrackCase {
    int position;
    Extended angle, scale;
};

class TrackBarTest : public ::testing::TestWithParam<TrackCase> {};

TEST_P(TrackBarTest, SetsBothSteps) {
    ViewState view = StartupView();
    SetStepsFromTrackBar(view, GetParam().position);
    EXPECT_TRUE(SameBits(view.AngleStep, GetParam().angle));
    EXPECT_TRUE(SameBits(view.ScaleStep, GetParam().scale));
}

INSTANTIATE_TEST_SUITE_P(
    Positions, TrackBarTest,
    ::testing::Values(TrackCase{0, 0.0005L, 0.5L}, TrackCase{1, 0.001L, 1}, TrackCase{2, 0.002L, 2},
                      TrackCase{3, 0.003L, 3}, TrackCase{4, 0.005L, 5}, TrackCase{5, 0.01L, 7},
                      TrackCase{6, 0.05L, 10}, TrackCase{7, 0.1L, 15}, TrackCase{8, 0.5L, 20},
                      TrackCase{9, 1, 30}, TrackCase{10, 2, 50}));

TEST(TrackBarOutsideTest, ChangesNothing) {
    // Positions outside 0 to 10 change neither step.
    for (int position : {-1, 11, -1000, 1 << 30}) {
        ViewState view = StartupView();
        view.AngleStep = 0.123L;
        view.ScaleStep = 4.5L;
        SetStepsFromTrackBar(view, position);
        EXPECT_TRUE(SameBits(view.AngleStep, 0.123L)) << position;
        EXPECT_TRUE(SameBits(view.ScaleStep, 4.5L)) << position;
    }
}

TEST_F(ViewCommandsTest, ShowNumbersRedrawsWithOrWithoutNumbers) {
    UseMivons();
    SetShowNumbers(scene, true);
    EXPECT_TRUE(view.ShowNumbers);
    // One number is drawn for each of the four mivons.
    EXPECT_EQ(canvas.Only(Kind::Text).size(), 4u);
    canvas.ops.clear();
    SetShowNumbers(scene, false);
    EXPECT_FALSE(view.ShowNumbers);
    EXPECT_TRUE(Redrawn());
    EXPECT_TRUE(canvas.Only(Kind::Text).empty());
}

struct ShiftCase {
    ShiftDirection direction;
    int dx, dy;
};

class ShiftTest : public ViewCommandsTest, public ::testing::WithParamInterface<ShiftCase> {};

TEST_P(ShiftTest, MovesThePictureByFivePixels) {
    UseMivons();
    ShiftPicture(scene, GetParam().direction);
    EXPECT_TRUE(SameBits(view.ShiftX, GetParam().dx));
    EXPECT_TRUE(SameBits(view.ShiftY, GetParam().dy));
    // Slot 1 of figure 1 sits at (315, 89) before the shift, so its screen position moves by the
    // same 5 pixels.
    EXPECT_EQ(view.ScreenX[1], 315 + GetParam().dx);
    EXPECT_EQ(view.ScreenY[1], 89 + GetParam().dy);
    EXPECT_TRUE(Redrawn());
}

INSTANTIATE_TEST_SUITE_P(Directions, ShiftTest,
                         ::testing::Values(ShiftCase{ShiftDirection::Left, -5, 0},
                                           ShiftCase{ShiftDirection::Right, 5, 0},
                                           ShiftCase{ShiftDirection::Up, 0, -5},
                                           ShiftCase{ShiftDirection::Down, 0, 5}));

TEST_F(ViewCommandsTest, MoveToCenterRestoresScaleAndShiftButNotOrientation) {
    UseMivons();
    view.Scale = 50;
    view.ShiftX = 10;
    view.ShiftY = -20;
    view.Teta = 0.3L;
    view.DPhi = 0.2L;
    MoveToCenter(scene);
    // Centring restores the startup scale of 120 and zero shift, but keeps the angles and
    // increments as they were.
    EXPECT_EQ(view.Scale, 120);
    EXPECT_EQ(view.ShiftX, 0);
    EXPECT_EQ(view.ShiftY, 0);
    EXPECT_TRUE(SameBits(view.Teta, 0.3L));
    EXPECT_TRUE(SameBits(view.DPhi, 0.2L));
    EXPECT_TRUE(Redrawn());
}

}  // namespace
