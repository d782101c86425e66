#include "view/Picking.h"

#include <cmath>

#include "view/Camera.h"

namespace {

bool Finite(Extended x, Extended y, Extended z) { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }

bool IsMivonShown(const SimState& sim, int slot) {
    return !sim.SpiralMode && slot >= 1 && slot <= SlotsInUse(sim) && sim.Gravon[slot];
}

ModelProjection ProjectSlot(const ViewState& view, const RotationMatrix& r, const SimState& sim, int slot) {
    return ProjectModel(view, r, sim.ViewX[slot], sim.ViewY[slot], sim.ViewZ[slot]);
}

}  // namespace

std::optional<std::pair<std::int32_t, std::int32_t>> MivonPixel(const ViewState& view, const SimState& sim, int slot) {
    if (!IsMivonShown(sim, slot)) return std::nullopt;
    const ModelProjection p = ProjectSlot(view, MivonsRotation(view), sim, slot);
    return std::pair{p.x, p.y};
}

std::optional<int> PickSlot(const ViewState& view, const SimState& sim, int x, int y, int radius) {
    // At Scale 0 every mivon is drawn at one place: no pixel tells them apart.
    if (sim.SpiralMode || radius < 0 || view.Scale == 0 || !std::isfinite(view.Scale)) return std::nullopt;
    const RotationMatrix r = MivonsRotation(view);
    const std::int64_t reach = radius;
    std::optional<int> best;
    std::int64_t bestSquared = 0;
    Extended bestDepth = 0;
    for (int slot = 1; slot <= SlotsInUse(sim); ++slot) {
        if (!IsMivonShown(sim, slot) || !Finite(sim.ViewX[slot], sim.ViewY[slot], sim.ViewZ[slot])) continue;
        const ModelProjection p = ProjectSlot(view, r, sim, slot);
        if (!Finite(p.rotated.rx, p.rotated.ry, p.rotated.rz)) continue;
        // 64 bits, and the box first: a clamped pixel is 2^31 away, whose square needs them.
        const std::int64_t dx = std::int64_t{p.x} - x, dy = std::int64_t{p.y} - y;
        if (dx < -reach || dx > reach || dy < -reach || dy > reach) continue;
        const std::int64_t squared = dx * dx + dy * dy;
        if (squared > reach * reach) continue;
        // Ascending slots and a strict comparison: on a full tie the lower slot stays.
        const bool better = !best || squared < bestSquared || (squared == bestSquared && p.rotated.ry > bestDepth);
        if (!better) continue;
        best = slot;
        bestSquared = squared;
        bestDepth = p.rotated.ry;
    }
    return best;
}
