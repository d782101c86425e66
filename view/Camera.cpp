#include "view/Camera.h"

#include <cmath>
#include <limits>

namespace {

// Nearest integer, halves to the even neighbour, whatever the FPU rounding mode is; beyond the
// 32-bit range (a run that has blown up) the value is clamped, and NaN goes to the far top-left
// corner, well outside any window.
std::int32_t ToPixel(Extended value) {
    constexpr auto lowest = std::numeric_limits<std::int32_t>::min();
    constexpr auto highest = std::numeric_limits<std::int32_t>::max();
    if (std::isnan(value)) return lowest;
    const Extended rounded = roundevenl(value);
    if (rounded <= static_cast<Extended>(lowest)) return lowest;
    if (rounded >= static_cast<Extended>(highest)) return highest;
    return static_cast<std::int32_t>(rounded);
}

void ProjectInto(ViewState& view, int slot, Extended rx, Extended rz) {
    const auto [x, y] = ProjectPoint(view, rx, rz);
    view.ScreenX[slot] = x;
    view.ScreenY[slot] = y;
}

}  // namespace

RotationMatrix MakeRotMatrix(Extended first, Extended second, Extended third) {
    const Extended s1 = sinl(first), c1 = cosl(first);
    const Extended s2 = sinl(second), c2 = cosl(second);
    const Extended s3 = sinl(third), c3 = cosl(third);
    RotationMatrix r;
    // Triple products from the left, (s1 * s2) * c3: another grouping changes the last bits.
    r[0][0] = c2 * c3;
    r[0][1] = -(c2 * s3);
    r[0][2] = s2;
    r[1][0] = s1 * s2 * c3 + c1 * s3;
    r[1][1] = -(s1 * s2 * s3) + c1 * c3;
    r[1][2] = -(s1 * c2);
    r[2][0] = -(c1 * s2 * c3) + s1 * s3;
    r[2][1] = c1 * s2 * s3 + s1 * c3;
    r[2][2] = c1 * c2;
    return r;
}

void BuildRotMatrix(ViewState& view, Extended first, Extended second, Extended third) {
    view.RotMatrix = MakeRotMatrix(first, second, third);
}

std::pair<std::int32_t, std::int32_t> ProjectPoint(const ViewState& view, Extended rx, Extended rz) {
    const Extended px = (static_cast<Extended>(view.CenterX) + (rx * view.Scale) / 2) + view.ShiftX;
    const Extended py = (static_cast<Extended>(view.CenterY) + (rz * view.Scale) / 2) + view.ShiftY;
    return {ToPixel(px), ToPixel(py)};
}

RotationMatrix MivonsRotation(const ViewState& view) {
    return MakeRotMatrix(view.Teta, view.Psi, view.Phi);
}

// Each sum is taken from the left, as written.
RotatedPoint RotatePoint(const RotationMatrix& r, Extended x, Extended y, Extended z) {
    return {r[0][0] * x + r[0][1] * y + r[0][2] * z,
            r[1][0] * x + r[1][1] * y + r[1][2] * z,
            r[2][0] * x + r[2][1] * y + r[2][2] * z};
}

ModelProjection ProjectModel(const ViewState& view, const RotationMatrix& r, Extended x, Extended y, Extended z) {
    const RotatedPoint p = RotatePoint(r, x, y, z);
    const auto [px, py] = ProjectPoint(view, p.rx, p.rz);
    return {p, px, py};
}

std::pair<std::int32_t, std::int32_t> ProjectModelPoint(const ViewState& view, const RotationMatrix& r, Extended x,
                                                        Extended y, Extended z) {
    const ModelProjection p = ProjectModel(view, r, x, y, z);
    return {p.x, p.y};
}

void ProjectMivons(const SimState& sim, ViewState& view) {
    const int slots = SlotsInUse(sim);
    for (int i = 1; i <= slots; ++i) {
        if (!sim.Gravon[i]) continue;
        const auto [x, y] = ProjectModelPoint(view, view.RotMatrix, sim.ViewX[i], sim.ViewY[i], sim.ViewZ[i]);
        view.ScreenX[i] = x;
        view.ScreenY[i] = y;
    }
}

void RotateFigure(SimState& sim, ViewState& view, int count) {
    const int last = count > MaxSlots ? MaxSlots : count;
    for (int i = 1; i <= last; ++i) {
        // All three from the old coordinates before any is stored.
        const RotatedPoint p = RotatePoint(view.RotMatrix, sim.ViewX[i], sim.ViewY[i], sim.ViewZ[i]);
        sim.ViewX[i] = p.rx;
        sim.ViewY[i] = p.ry;
        sim.ViewZ[i] = p.rz;
        ProjectInto(view, i, p.rx, p.rz);
    }
}

void SetCenter(ViewState& view, int outerWidth, int drawingHeight) {
    view.CenterX = ToPixel(static_cast<Extended>(outerWidth) / 2);
    view.CenterY = ToPixel(static_cast<Extended>(drawingHeight) / 2);
}
