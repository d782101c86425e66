#pragma once

#include <cstdint>
#include <utility>

#include "core/Global.h"
#include "view/ViewState.h"

// Rx(first) * Ry(second) * Rz(third).
RotationMatrix MakeRotMatrix(Extended first, Extended second, Extended third);
// MakeRotMatrix into view.RotMatrix.
void BuildRotMatrix(ViewState& view, Extended first, Extended second, Extended third);

// Pixel of a rotated point from its first and third coordinates; halves round to even, and values
// beyond the 32-bit range are clamped.
std::pair<std::int32_t, std::int32_t> ProjectPoint(const ViewState& view, Extended rx, Extended rz);

// The matrix that the mivons are drawn with: the view angles (Teta, Psi, Phi).
RotationMatrix MivonsRotation(const ViewState& view);

// A point turned by a rotation matrix: rx runs across the screen, rz down it, and ry, the depth,
// along the line of sight. With all angles zero the model's y axis is the line of sight; since
// x runs right and z down, a right-handed model has its y axis pointing out of the screen, so a
// larger ry is nearer to the viewer. A negative Scale turns the picture by half a turn in the
// screen's plane, which keeps that so.
struct RotatedPoint {
    Extended rx = 0, ry = 0, rz = 0;
};
RotatedPoint RotatePoint(const RotationMatrix& r, Extended x, Extended y, Extended z);

// A model point turned and projected as the drawing does it.
struct ModelProjection {
    RotatedPoint rotated;
    std::int32_t x = 0, y = 0;
};
ModelProjection ProjectModel(const ViewState& view, const RotationMatrix& r, Extended x, Extended y, Extended z);

// Pixel of a model point turned by the given matrix; nothing is changed.
std::pair<std::int32_t, std::int32_t> ProjectModelPoint(const ViewState& view, const RotationMatrix& r, Extended x,
                                                        Extended y, Extended z);

// Rotates the display points of the live slots by RotMatrix without changing them and projects
// them into ScreenX/ScreenY; other slots keep their old screen values.
void ProjectMivons(const SimState& sim, ViewState& view);

// Rotates display points 1..count in place by RotMatrix and projects them (the spiral image).
void RotateFigure(SimState& sim, ViewState& view, int count);

// Centre of the picture: half the window's outer width and half the drawing area's height,
// halves to even.
void SetCenter(ViewState& view, int outerWidth, int drawingHeight);
