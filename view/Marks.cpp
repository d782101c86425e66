/*
 * Draws the marks of the chosen slots over the picture. Rings and arrows both start from
 * MivonPixel, so a slot without a shown pixel gets neither, and arrows take their tips from
 * ArrowTip.
 */
#include "view/Marks.h"

#include <cmath>

#include "view/Arrange.h"
#include "view/Picking.h"

void DrawRing(Canvas& canvas, int x, int y, Rgb colour) {
    for (int dy = -RingRadius - 1; dy <= RingRadius + 1; ++dy) {
        for (int dx = -RingRadius - 1; dx <= RingRadius + 1; ++dx) {
            const double distance = std::sqrt(double(dx * dx + dy * dy));
            // Rounding selects the ring: with RingRadius 3, (2,2) at 2.83 and (3,1) at 3.16 are
            // drawn, while (1,2) at 2.24 and (3,2) at 3.61 are not.
            if (std::lround(distance) == RingRadius) canvas.SetPixel(x + dx, y + dy, colour);
        }
    }
}

void DrawSelectionRings(const ViewState& view, const SimState& sim, std::span<const int> slots, Canvas& canvas) {
    for (const int slot : slots) {
        if (const auto pixel = MivonPixel(view, sim, slot)) DrawRing(canvas, pixel->first, pixel->second);
    }
}

void DrawVelocityArrows(const ViewState& view, const SimState& sim, std::span<const int> slots, Extended arrowTime,
                        Canvas& canvas) {
    for (const int slot : slots) {
        const auto pixel = MivonPixel(view, sim, slot);
        if (!pixel) continue;
        const auto [tipX, tipY] = ArrowTip(view, Vector3{sim.X[slot], sim.Y[slot], sim.Z[slot]},
                                           Vector3{sim.V[slot], sim.U[slot], sim.W[slot]}, arrowTime);
        // A zero-length arrow is skipped; otherwise the tip square would cover the mivon's own
        // pixel.
        if (tipX == pixel->first && tipY == pixel->second) continue;
        canvas.MoveTo(pixel->first, pixel->second);
        canvas.LineTo(tipX, tipY, MarkColour);
        // FillRect excludes the right and bottom edges, so tip-1 to tip+2 is a 3×3 square centred
        // on the tip.
        canvas.FillRect(tipX - 1, tipY - 1, tipX + 2, tipY + 2, MarkColour);
    }
}
