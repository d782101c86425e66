#include "view/Arrange.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "view/Camera.h"

namespace {

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A pixel at the edge of the 32-bit range may stand for any point beyond it.
bool Clamped(std::int32_t pixel) {
    return pixel == std::numeric_limits<std::int32_t>::min() || pixel == std::numeric_limits<std::int32_t>::max();
}

// The step in the model, within the screen's plane, that puts `point` onto the centre of the
// pixel (dx, dy) away from its own.
std::optional<Vector3> ScreenStep(const ViewState& view, const RotationMatrix& r, const Vector3& point, int dx, int dy) {
    if (view.Scale == 0 || !std::isfinite(view.Scale) || !Finite(point)) return std::nullopt;
    const ModelProjection p = ProjectModel(view, r, point.x, point.y, point.z);
    if (!std::isfinite(p.rotated.rx) || !std::isfinite(p.rotated.rz) || Clamped(p.x) || Clamped(p.y))
        return std::nullopt;
    const Extended targetX = static_cast<Extended>(std::int64_t{p.x} + dx);
    const Extended targetY = static_cast<Extended>(std::int64_t{p.y} + dy);
    // ProjectPoint backwards: px = (CenterX + (rx * Scale) / 2) + ShiftX.
    const Extended across = (((targetX - view.ShiftX) - view.CenterX) * 2) / view.Scale - p.rotated.rx;
    const Extended down = (((targetY - view.ShiftY) - view.CenterY) * 2) / view.Scale - p.rotated.rz;
    // The transpose of r takes a step along the screen's axes back into the model: the first and
    // third rows of r, weighted by the step. The second row, the depth, gets nothing.
    return Vector3{r[0][0] * across + r[2][0] * down, r[0][1] * across + r[2][1] * down,
                   r[0][2] * across + r[2][2] * down};
}

Vector3 TipPoint(const Vector3& position, const Vector3& velocity, Extended arrowTime) {
    return {position.x + velocity.x * arrowTime, position.y + velocity.y * arrowTime,
            position.z + velocity.z * arrowTime};
}

// Pixels per time unit of a velocity's arrow: the length of its screen-plane part, scaled.
Extended ArrowPixelsPerTime(const ViewState& view, const RotationMatrix& r, const Vector3& velocity) {
    const RotatedPoint v = RotatePoint(r, velocity.x, velocity.y, velocity.z);
    return sqrtl(v.rx * v.rx + v.rz * v.rz) * (fabsl(view.Scale) / 2);
}

// mantissa * 10^exponent, the extended value nearest to that decimal.
Extended RoundNumber(int mantissa, int exponent) {
    const std::string text = std::to_string(mantissa) + "e" + std::to_string(exponent);
    return std::strtold(text.c_str(), nullptr);
}

}  // namespace

std::optional<Vector3> DragPosition(const ViewState& view, const Vector3& position, int dx, int dy) {
    const auto step = ScreenStep(view, MivonsRotation(view), position, dx, dy);
    if (!step) return std::nullopt;
    const Vector3 moved{position.x + step->x, position.y + step->y, position.z + step->z};
    if (!Finite(moved)) return std::nullopt;
    return moved;
}

std::pair<std::int32_t, std::int32_t> ArrowTip(const ViewState& view, const Vector3& position,
                                               const Vector3& velocity, Extended arrowTime) {
    const Vector3 tip = TipPoint(position, velocity, arrowTime);
    return ProjectModelPoint(view, MivonsRotation(view), tip.x, tip.y, tip.z);
}

std::optional<Vector3> DragVelocity(const ViewState& view, const Vector3& position, const Vector3& velocity,
                                    Extended arrowTime, int dx, int dy) {
    if (!(arrowTime > 0) || !std::isfinite(arrowTime) || !Finite(velocity)) return std::nullopt;
    const auto step = ScreenStep(view, MivonsRotation(view), TipPoint(position, velocity, arrowTime), dx, dy);
    if (!step) return std::nullopt;
    const Vector3 changed{velocity.x + step->x / arrowTime, velocity.y + step->y / arrowTime,
                          velocity.z + step->z / arrowTime};
    if (!Finite(changed)) return std::nullopt;
    return changed;
}

Extended ArrowTime(const ViewState& view, const SimState& sim, std::span<const int> slots,
                   std::optional<Extended> current) {
    const RotationMatrix r = MivonsRotation(view);
    Extended longest = 0;
    for (const int slot : slots) {
        if (slot < 1 || slot > SlotsInUse(sim) || !sim.Gravon[slot]) continue;
        const Extended perTime = ArrowPixelsPerTime(view, r, {sim.V[slot], sim.U[slot], sim.W[slot]});
        if (std::isfinite(perTime) && perTime > longest) longest = perTime;
    }
    const bool haveCurrent = current && *current > 0 && std::isfinite(*current);
    if (longest == 0) return haveCurrent ? *current : 1;
    if (haveCurrent && longest * *current >= ReadableArrowLow && longest * *current <= ReadableArrowHigh)
        return *current;

    // The power of ten below the ideal time, give or take one for the rounding of the logarithm;
    // then the largest round number at or below the ideal. The exponent stays where the decimals
    // are still ordinary extended numbers.
    const Extended ideal = LongestArrowPixels / longest;
    const Extended decade = std::isfinite(ideal) ? floorl(log10l(ideal)) : 4900;
    const int exponent = static_cast<int>(fminl(fmaxl(decade, -4900), 4900));
    for (int e = exponent + 1; e >= exponent - 1; --e)
        for (const int mantissa : {5, 2, 1}) {
            const Extended candidate = RoundNumber(mantissa, e);
            if (longest * candidate <= LongestArrowPixels) return candidate;
        }
    return RoundNumber(1, exponent - 2);
}
