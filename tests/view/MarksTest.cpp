#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "RecordingCanvas.h"
#include "view/Arrange.h"
#include "view/Marks.h"
#include "view/Picking.h"
#include "view/Trails.h"

namespace {

using Kind = RecordingCanvas::Kind;

void Place(SimState& sim, int slot, Extended x, Extended y, Extended z, Extended v = 0, Extended u = 0,
           Extended w = 0) {
    sim.Gravon[slot] = 1;
    sim.X[slot] = sim.ViewX[slot] = x;
    sim.Y[slot] = sim.ViewY[slot] = y;
    sim.Z[slot] = sim.ViewZ[slot] = z;
    sim.V[slot] = v;
    sim.U[slot] = u;
    sim.W[slot] = w;
}

std::set<std::pair<int, int>> Pixels(const RecordingCanvas& canvas) {
    std::set<std::pair<int, int>> pixels;
    for (const auto& op : canvas.Only(Kind::Pixel)) pixels.insert({op.x1, op.y1});
    return pixels;
}

}  // namespace

// The ring lies around the mivon's pixel, closed and symmetric, within picking reach, and leaves
// the pixel itself alone, so that the picture beneath stays whole.
TEST(MarksTest, TheRingSurroundsThePixelWithinReach) {
    SimState sim = EmptySim();
    Place(sim, 7, 0.25L, 0.1L, -0.4L);
    const ViewState view = TurnedView(0.3L, 0.2L, 0.1L, 120);
    RecordingCanvas canvas;
    const std::vector<int> chosen{7};
    DrawSelectionRings(view, sim, chosen, canvas);
    const auto [cx, cy] = *MivonPixel(view, sim, 7);
    const auto pixels = Pixels(canvas);
    ASSERT_FALSE(pixels.empty());
    EXPECT_EQ(pixels.count({cx, cy}), 0u);
    for (const auto& op : canvas.Only(Kind::Pixel)) EXPECT_EQ(op.color, MarkColour);
    for (const auto& [x, y] : pixels) {
        EXPECT_EQ(std::lround(std::hypot(x - cx, y - cy)), RingRadius);
        // Mirrored about the pixel it is the same ring.
        EXPECT_EQ(pixels.count({2 * cx - x, y}), 1u);
        EXPECT_EQ(pixels.count({y - cy + cx, x - cx + cy}), 1u);
        EXPECT_EQ(PickSlot(view, sim, x, y), 7);
    }
    // Each row of the ring from top to bottom is there: it is closed.
    for (int y = cy - RingRadius; y <= cy + RingRadius; ++y) {
        bool row = false;
        for (const auto& pixel : pixels) row = row || pixel.second == y;
        EXPECT_TRUE(row) << y;
    }
}

TEST(MarksTest, OnlyShownMivonsAreMarked) {
    SimState sim = EmptySim();
    Place(sim, 1, 0, 0, 0, 1, 0, 0);
    Place(sim, 2, 0.5L, 0, 0, 1, 0, 0);
    sim.Gravon[2] = 0;
    const std::vector<int> chosen{2, 49};
    RecordingCanvas canvas;
    DrawSelectionRings(StartupView(), sim, chosen, canvas);
    DrawVelocityArrows(StartupView(), sim, chosen, 1, canvas);
    EXPECT_TRUE(canvas.ops.empty());
    sim.SpiralMode = true;
    const std::vector<int> live{1};
    DrawSelectionRings(StartupView(), sim, live, canvas);
    EXPECT_TRUE(canvas.ops.empty());
}

// The arrow runs from the mivon's pixel to the tip that ArrowTip gives; a mivon at rest has none.
TEST(MarksTest, TheArrowRunsToTheTip) {
    SimState sim = EmptySim();
    Place(sim, 3, 0.1L, 0.2L, 0.3L, 0.5L, -0.25L, 0.125L);
    Place(sim, 4, -0.5L, 0, 0);
    const ViewState view = TurnedView(0.3L, 0.2L, 0.1L, 120);
    const std::vector<int> chosen{3, 4};
    RecordingCanvas canvas;
    DrawVelocityArrows(view, sim, chosen, 0.5L, canvas);
    const auto lines = canvas.Only(Kind::Line);
    ASSERT_EQ(lines.size(), 1u);
    const auto [x, y] = *MivonPixel(view, sim, 3);
    const auto [tipX, tipY] = ArrowTip(view, Vector3{sim.X[3], sim.Y[3], sim.Z[3]}, Vector3{sim.V[3], sim.U[3], sim.W[3]},
                                       0.5L);
    EXPECT_EQ(lines[0].x1, x);
    EXPECT_EQ(lines[0].y1, y);
    EXPECT_EQ(lines[0].x2, tipX);
    EXPECT_EQ(lines[0].y2, tipY);
    EXPECT_EQ(lines[0].color, MarkColour);
}

// The marks' colour is none of the mivons' and none of the trails'.
TEST(MarksTest, TheMarksHaveAColourOfTheirOwn) {
    EXPECT_NE(MarkColour, Lime);
    for (int slot = 1; slot <= MaxSlots; ++slot) EXPECT_NE(TrailColour(slot), MarkColour) << slot;
}
