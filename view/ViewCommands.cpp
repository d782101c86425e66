/*
 * Turns the window's commands into changes of the view state and redraws through RedrawView,
 * DrawSpiral or DrawMivons. The spin increments DTeta, DPsi and DPhi are shared. In spiral mode
 * every DrawSpiral turns the figure by them again. In mivon mode they are added to the absolute
 * angles and then cleared. MouseUp reads the press point that MouseDown stored, so the two must
 * come in that order.
 */
#include "view/ViewCommands.h"

#include <iterator>

namespace {

// With all three increments at zero, spiral redraws such as TimerTick's no longer turn the figure.
void ClearSpin(ViewState& view) {
    view.DPsi = 0;
    view.DPhi = 0;
    view.DTeta = 0;
}

void Redraw(Scene& scene) {
    RedrawView(scene.sim, scene.view, scene.canvas, scene.area);
}

// Zooming in and out both take three scale steps a press, so that one undoes the other: from 120
// with step 3 zoom out goes 111, 102, ..., 30, 21, then divides: 7, 7/3, ...
constexpr Extended ZoomSteps = 3;

// Each track bar position pairs an angle step with a scale step, positions 0 to 10.
struct TrackStep {
    Extended angle, scale;
};

constexpr TrackStep TrackBarSteps[] = {
    {0.0005L, 0.5L}, {0.001L, 1}, {0.002L, 2}, {0.003L, 3}, {0.005L, 5}, {0.01L, 7},
    {0.05L, 10},     {0.1L, 15},  {0.5L, 20},  {1, 30},     {2, 50},
};

}  // namespace

void MouseDown(ViewState& view, MouseButton button, int x, int y) {
    if (button == MouseButton::Right) {
        view.RightDownX = x;
        view.RightDownY = y;
    } else {
        view.LeftDownX = x;
        view.LeftDownY = y;
    }
}

void MouseUp(Scene& scene, MouseButton button, int x, int y) {
    ViewState& view = scene.view;
    const bool right = button == MouseButton::Right;
    // Differences in Extended: a release far outside the window cannot overflow an int.
    const Extended dx = static_cast<Extended>(x) - (right ? view.RightDownX : view.LeftDownX);
    const Extended dy = static_cast<Extended>(y) - (right ? view.RightDownY : view.LeftDownY);
    if (right) {
        view.DPsi = view.DPsi - dx * view.AngleStep;
        view.Scale = view.Scale - dy * view.ScaleStep;  // dragging upwards enlarges
    } else {
        view.DPhi = view.DPhi - dx * view.AngleStep;
        view.DTeta = view.DTeta + dy * view.AngleStep;
    }

    // In spiral mode the increments stay for DrawSpiral to apply. In mivon mode they are folded
    // into the angles before drawing and cleared after, so the next drag starts from zero.
    if (scene.sim.SpiralMode) {
        DrawSpiral(scene.sim, view, scene.canvas, scene.area);
    } else {
        if (right) {
            view.Psi = view.Psi + view.DPsi;
        } else {
            view.Phi = view.Phi + view.DPhi;
            view.Teta = view.Teta + view.DTeta;
        }
        DrawMivons(scene.sim, view, scene.canvas, scene.area);
        ClearSpin(view);
    }
    // Only a drag in spiral mode with ShowSpin on leaves the image spinning.
    if (!view.SpinOn) ClearSpin(view);
}

// Each pair of buttons moves one increment by one AngleStep in opposite directions.
void Turn(Scene& scene, TurnButton button) {
    ViewState& view = scene.view;
    Extended* increment = nullptr;
    Extended* angle = nullptr;
    Extended sign = 1;
    switch (button) {
        case TurnButton::MivTeta:  increment = &view.DTeta; angle = &view.Teta; sign = -1; break;
        case TurnButton::MivTeta1: increment = &view.DTeta; angle = &view.Teta; sign = 1; break;
        case TurnButton::MivPsi:   increment = &view.DPsi;  angle = &view.Psi;  sign = -1; break;
        case TurnButton::MivPsi1:  increment = &view.DPsi;  angle = &view.Psi;  sign = 1; break;
        case TurnButton::MivPhi:   increment = &view.DPhi;  angle = &view.Phi;  sign = 1; break;
        case TurnButton::MivPhi1:  increment = &view.DPhi;  angle = &view.Phi;  sign = -1; break;
    }
    if (sign > 0)
        *increment = *increment + view.AngleStep;
    else
        *increment = *increment - view.AngleStep;

    // Only the increment changed here is zeroed afterwards. In spiral mode, increments left by an
    // earlier drag still turn the figure in this drawing and keep it spinning.
    if (scene.sim.SpiralMode) {
        DrawSpiral(scene.sim, view, scene.canvas, scene.area);
    } else {
        *angle = *angle + *increment;
        DrawMivons(scene.sim, view, scene.canvas, scene.area);
    }
    *increment = 0;
}

void StopSpin(Scene& scene) {
    ClearSpin(scene.view);
    Redraw(scene);
}

// With ScaleStep 3, a scale of 27 drops to 18, and 18, being under 27, becomes 6.
void ZoomOut(Scene& scene) {
    ViewState& view = scene.view;
    // Below nine steps the scale is divided by the step, not reduced by it.
    if (view.Scale >= 9 * view.ScaleStep)
        view.Scale = view.Scale - ZoomSteps * view.ScaleStep;
    else
        view.Scale = view.Scale / view.ScaleStep;
    Redraw(scene);
}

void ZoomIn(Scene& scene) {
    // Always adds, even where ZoomOut last divided.
    scene.view.Scale = scene.view.Scale + ZoomSteps * scene.view.ScaleStep;
    Redraw(scene);
}

void SetStepsFromTrackBar(ViewState& view, int position) {
    constexpr int positions = static_cast<int>(std::size(TrackBarSteps));
    // Out-of-range positions leave both steps as they were.
    if (position < 0 || position >= positions) return;
    view.AngleStep = TrackBarSteps[position].angle;
    view.ScaleStep = TrackBarSteps[position].scale;
}

void SetShowNumbers(Scene& scene, bool on) {
    scene.view.ShowNumbers = on;
    Redraw(scene);
}

void ShiftPicture(Scene& scene, ShiftDirection direction) {
    ViewState& view = scene.view;
    switch (direction) {
        // Up lowers ShiftY and Left lowers ShiftX, each by one MoveStep.
        case ShiftDirection::Left:  view.ShiftX = view.ShiftX - view.MoveStep; break;
        case ShiftDirection::Right: view.ShiftX = view.ShiftX + view.MoveStep; break;
        case ShiftDirection::Up:    view.ShiftY = view.ShiftY - view.MoveStep; break;
        case ShiftDirection::Down:  view.ShiftY = view.ShiftY + view.MoveStep; break;
    }
    Redraw(scene);
}

void MoveToCenter(Scene& scene) {
    // Resets only zoom and shift; the angles and any spin stay.
    scene.view.Scale = 120;
    scene.view.ShiftX = 0;
    scene.view.ShiftY = 0;
    Redraw(scene);
}

void TimerTick(Scene& scene) {
    // In spiral mode with non-zero increments, each tick turns the figure once more.
    if (scene.view.SpinOn) Redraw(scene);
}
