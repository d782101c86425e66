/*
 * Tests for the scene drawing. DrawMivons clears the area to black and sets one lime pixel for
 * each live slot, numbering the slots when asked. DrawSpiral draws the wire model of figure 1 in
 * white and red, and turns the figure by the view increments on every call. RedrawView chooses
 * between the two by sim.SpiralMode. A RecordingCanvas checks the order and arguments of the
 * calls; a PixelCanvas checks the resulting picture. Both drawings store each point's pixel in
 * view.ScreenX/Y, which the tests read back.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <tuple>
#include <utility>

#include <gtest/gtest.h>

#include "RecordingCanvas.h"
#include "figures/Figures.h"
#include "tests/ExactBits.h"
#include "view/Camera.h"
#include "view/PixelCanvas.h"
#include "view/SceneDrawing.h"
#include "ViewTestValues.h"

namespace {

using Kind = RecordingCanvas::Kind;

// Collects the pixels of one colour in row order, top row first and left to right within a row.
std::vector<std::pair<int, int>> PixelsOf(const PixelCanvas& canvas, Rgb color) {
    std::vector<std::pair<int, int>> found;
    for (int y = 0; y < canvas.Height(); ++y)
        for (int x = 0; x < canvas.Width(); ++x)
            if (canvas.Pixel(x, y) == color) found.emplace_back(x, y);
    return found;
}

class MivonsDrawingTest : public ::testing::Test {
protected:
    void SetUp() override {
        sim.SpiralMode = false;
        // Figure 1 in mivon mode is the square whose corners the tests below expect at 13 pixels
        // from the centre.
        BuildFigure(sim, 1);
    }
    SimState sim = EmptySim();
    ViewState view = StartupView();
};

TEST_F(MivonsDrawingTest, EasySquareIsFourLimePixelsOnBlack) {
    PixelCanvas canvas(Area.width, Area.height, Grey);
    DrawMivons(sim, view, canvas, Area);
    const std::vector<std::pair<int, int>> expected = {
        {302 - 13, 102 - 13}, {302 + 13, 102 - 13}, {302 - 13, 102 + 13}, {302 + 13, 102 + 13}};
    EXPECT_EQ(PixelsOf(canvas, Lime), expected);  // in row order
    // Every pixel except the four corners is black: the clear overwrote the grey background.
    EXPECT_EQ(PixelsOf(canvas, Black).size(), std::size_t{605 * 204 - 4});
}

TEST_F(MivonsDrawingTest, ClearsFirstThenOnePixelPerSlotInOrder) {
    RecordingCanvas canvas;
    DrawMivons(sim, view, canvas, Area);
    ASSERT_EQ(canvas.ops.size(), 5u);
    EXPECT_EQ(canvas.ops[0].kind, Kind::Fill);
    // The fill leaves out its right and bottom edges, so (0, 0, 605, 204) covers exactly the 605 x
    // 204 area.
    EXPECT_EQ(std::tie(canvas.ops[0].x1, canvas.ops[0].y1, canvas.ops[0].x2, canvas.ops[0].y2),
              std::make_tuple(0, 0, 605, 204));
    EXPECT_EQ(canvas.ops[0].color, Black);
    // Pixels of slots 1 to 4 in slot order, which differs from the row order above.
    const int expected[4][2] = {{315, 89}, {315, 115}, {289, 115}, {289, 89}};
    for (int slot = 1; slot <= 4; ++slot) {
        const auto& op = canvas.ops[slot];
        EXPECT_EQ(op.kind, Kind::Pixel);
        EXPECT_EQ(op.x1, expected[slot - 1][0]) << slot;
        EXPECT_EQ(op.y1, expected[slot - 1][1]) << slot;
        EXPECT_EQ(op.color, Lime);
    }
}

TEST_F(MivonsDrawingTest, NumbersSitTwoPixelsRightAndBelowAfterAllPixels) {
    sim.Gravon[30] = 1;
    sim.ViewX[30] = 1;
    view.ShowNumbers = true;
    RecordingCanvas canvas;
    DrawMivons(sim, view, canvas, Area);
    const auto texts = canvas.Only(Kind::Text);
    ASSERT_EQ(texts.size(), 5u);
    // The numbers are drawn in slot order, including a slot beyond the figure's four that was made
    // live here.
    const char* names[] = {"1", "2", "3", "4", "30"};
    const int slots[] = {1, 2, 3, 4, 30};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(texts[i].text, names[i]);
        EXPECT_EQ(texts[i].x1, view.ScreenX[slots[i]] + 2);
        EXPECT_EQ(texts[i].y1, view.ScreenY[slots[i]] + 2);
        EXPECT_EQ(texts[i].color, Lime);
    }
    // ViewX = 1 at scale 120 is 60 pixels right of the centre.
    EXPECT_EQ(view.ScreenX[30], 302 + 60);
    EXPECT_LT(canvas.Last(Kind::Pixel), canvas.First(Kind::Text));
}

TEST_F(MivonsDrawingTest, NumberOfABlownUpMivonStaysAtTheEdgeOfTheRange) {
    sim.ViewX[1] = 1e30L;
    sim.ViewZ[1] = 1e30L;
    view.ShowNumbers = true;
    RecordingCanvas canvas;
    DrawMivons(sim, view, canvas, Area);
    const auto texts = canvas.Only(Kind::Text);
    ASSERT_FALSE(texts.empty());
    // The projected pixel is clamped to IntMax, and the two-pixel offset of the number does not
    // wrap past it.
    EXPECT_EQ(texts[0].x1, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(texts[0].y1, std::numeric_limits<std::int32_t>::max());
}

TEST_F(MivonsDrawingTest, WithoutLiveMivonsOnlyTheClearIsDrawn) {
    sim.Gravon.fill(0);
    view.ShowNumbers = true;
    RecordingCanvas canvas;
    DrawMivons(sim, view, canvas, Area);
    ASSERT_EQ(canvas.ops.size(), 1u);
    EXPECT_EQ(canvas.ops[0].kind, Kind::Fill);
    PixelCanvas pixels(Area.width, Area.height, Grey);
    DrawMivons(sim, view, pixels, Area);
    EXPECT_EQ(PixelsOf(pixels, Black).size(), std::size_t{605 * 204});
}

TEST_F(MivonsDrawingTest, AMivonThatLostItsFlagLeavesNoTrace) {
    // No background colour is given, so whatever the first drawing left is what the second must
    // clear.
    PixelCanvas canvas(Area.width, Area.height);
    DrawMivons(sim, view, canvas, Area);
    sim.Gravon[2] = 0;
    DrawMivons(sim, view, canvas, Area);
    const auto lime = PixelsOf(canvas, Lime);
    EXPECT_EQ(lime.size(), 3u);
    // (315, 115) is slot 2's pixel; only the clear at the start of the second drawing removes it.
    EXPECT_EQ(std::count(lime.begin(), lime.end(), std::pair(315, 115)), 0);
}

TEST_F(MivonsDrawingTest, DrawsByTheViewAnglesWithoutMovingThePoints) {
    const SimState before = sim;
    view.Phi = 1.57079632679489661923L;  // a quarter turn about z
    RecordingCanvas canvas;
    DrawMivons(sim, view, canvas, Area);
    // (x, y, z) -> (-y, x, z): every corner has y = 0.212, so all four share screen x 302 - 13.
    for (int slot = 1; slot <= 4; ++slot) EXPECT_EQ(view.ScreenX[slot], 289) << slot;
    // The angles affect only the pixels; the stored points are compared bit for bit.
    EXPECT_TRUE(SameBits(sim.ViewX, before.ViewX));
    EXPECT_TRUE(SameBits(sim.ViewY, before.ViewY));
    EXPECT_TRUE(SameBits(sim.ViewZ, before.ViewZ));
}

class SpiralDrawingTest : public ::testing::Test {
protected:
    void SetUp() override {
        sim.SpiralMode = true;
        BuildFigure(sim, 1);
    }
    SimState sim = EmptySim();
    ViewState view = StartupView();
};

// Points 4 and 5 share one pixel.
TEST_F(SpiralDrawingTest, FreshSpiralStartsAtTheCentreAndExtendsRight) {
    RecordingCanvas canvas;
    DrawSpiral(sim, view, canvas, Area);
    const int offsets[5][2] = {{0, 0}, {60, 0}, {30, 52}, {30, 17}, {30, 17}};
    for (int k = 1; k <= 5; ++k) {
        EXPECT_EQ(view.ScreenX[k] - 302, offsets[k - 1][0]) << k;
        EXPECT_EQ(view.ScreenY[k] - 102, offsets[k - 1][1]) << k;
    }
}

struct Edge {
    int from, to;
    bool white;
};

// The wire model, in drawing order.
std::vector<Edge> WireModel() {
    // The spiral starts with the triangle 1-2-3. Each later point k then adds three edges, p1->k,
    // p2->k and k->p3, which gives 3 + 16 * 3 = 51 segments. Only 1-2 and the first edges of
    // points 10 and 16 are white.
    std::vector<Edge> edges = {{1, 2, true}, {2, 3, false}, {3, 1, false}};
    const int partners[][4] = {{4, 1, 2, 3},     {5, 1, 2, 3},     {6, 1, 2, 5},
                               {7, 1, 2, 6},     {8, 2, 6, 7},     {9, 2, 6, 8},
                               {10, 2, 8, 9},    {11, 2, 8, 10},   {12, 2, 10, 11},
                               {13, 2, 10, 12},  {14, 10, 12, 13}, {15, 10, 12, 14},
                               {16, 10, 14, 15}, {17, 10, 14, 16}, {18, 10, 16, 17},
                               {19, 10, 16, 18}};
    for (const auto& p : partners) {
        const int k = p[0];
        // RecordingCanvas keeps the pen position a line started from, so from/to order matters.
        edges.push_back({p[1], k, k == 10 || k == 16});
        edges.push_back({p[2], k, false});
        edges.push_back({k, p[3], false});
    }
    return edges;
}

TEST_F(SpiralDrawingTest, WireModelHasItsFiftyOneSegmentsInOrderAndColour) {
    // Turned and enlarged so that no two of the nineteen points share a pixel.
    view.DTeta = 0.4L;
    view.DPhi = 0.2L;
    view.Scale = 1000;
    view.CenterX = view.CenterY = 500;
    RecordingCanvas canvas;
    DrawSpiral(sim, view, canvas, {1000, 1000});
    std::set<std::pair<int, int>> distinct;
    for (int k = 1; k <= 19; ++k) distinct.emplace(view.ScreenX[k], view.ScreenY[k]);
    // With all 19 pixels distinct, each line's end points identify its model points unambiguously.
    ASSERT_EQ(distinct.size(), 19u);

    EXPECT_EQ(canvas.ops.front().kind, Kind::Fill);
    EXPECT_TRUE(canvas.Only(Kind::Pixel).empty());
    EXPECT_TRUE(canvas.Only(Kind::Text).empty());
    const auto lines = canvas.Only(Kind::Line);
    const auto edges = WireModel();
    ASSERT_EQ(lines.size(), 51u);
    for (std::size_t i = 0; i < edges.size(); ++i) {
        const Edge& e = edges[i];
        SCOPED_TRACE(::testing::Message() << "segment " << i << ": " << e.from << "-" << e.to);
        EXPECT_EQ(lines[i].x1, view.ScreenX[e.from]);
        EXPECT_EQ(lines[i].y1, view.ScreenY[e.from]);
        EXPECT_EQ(lines[i].x2, view.ScreenX[e.to]);
        EXPECT_EQ(lines[i].y2, view.ScreenY[e.to]);
        EXPECT_EQ(lines[i].color, e.white ? White : Red);
    }
}

TEST_F(SpiralDrawingTest, NumbersSitOnThePointsAfterTheLines) {
    view.ShowNumbers = true;
    RecordingCanvas canvas;
    DrawSpiral(sim, view, canvas, Area);
    const auto texts = canvas.Only(Kind::Text);
    ASSERT_EQ(texts.size(), 19u);
    for (int k = 1; k <= 19; ++k) {
        EXPECT_EQ(texts[k - 1].text, std::to_string(k));
        EXPECT_EQ(texts[k - 1].x1, view.ScreenX[k]);
        EXPECT_EQ(texts[k - 1].y1, view.ScreenY[k]);
        EXPECT_EQ(texts[k - 1].color, Lime);
    }
    EXPECT_LT(canvas.Last(Kind::Line), canvas.First(Kind::Text));
}

TEST_F(SpiralDrawingTest, NumberBackgroundsHideTheLinesBeneath) {
    PixelCanvas plain(Area.width, Area.height);
    DrawSpiral(sim, view, plain, Area);
    // Without numbers this pixel belongs to the white edge 1-2.
    EXPECT_EQ(plain.Pixel(303, 102), White);  // on the edge 1-2, just right of point 1
    // Rebuilds the figure so the second drawing starts from the same points.
    BuildFigure(sim, 1);
    view.ShowNumbers = true;
    PixelCanvas numbered(Area.width, Area.height);
    DrawSpiral(sim, view, numbered, Area);
    // The black box behind the number "1" covers the line.
    EXPECT_EQ(numbered.Pixel(303, 102), Black);
}

TEST_F(SpiralDrawingTest, EveryDrawingTurnsTheImageOnceMore) {
    view.DPhi = 0.1L;  // about z: point 2 = (1, 0, 0) goes round in the plane z = 0
    RecordingCanvas canvas;
    for (int draws = 1; draws <= 3; ++draws) {
        DrawSpiral(sim, view, canvas, Area);
        // The increment adds up: after n drawings point 2 has turned by 0.1 n, so the turn is
        // applied before each drawing and also on the first one.
        EXPECT_LT(fabsl(sim.ViewX[2] - cosl(0.1L * draws)), 1e-17L) << draws;
        EXPECT_LT(fabsl(sim.ViewY[2] - sinl(0.1L * draws)), 1e-17L) << draws;
        EXPECT_EQ(sim.ViewZ[2], 0) << draws;
    }
}

TEST_F(SpiralDrawingTest, WithoutIncrementsTheImageStaysPut) {
    const SimState before = sim;
    RecordingCanvas canvas;
    for (int i = 0; i < 3; ++i) DrawSpiral(sim, view, canvas, Area);
    EXPECT_TRUE(SameBits(sim.ViewX, before.ViewX));
    EXPECT_TRUE(SameBits(sim.ViewY, before.ViewY));
    EXPECT_TRUE(SameBits(sim.ViewZ, before.ViewZ));
}

TEST_F(SpiralDrawingTest, AnotherImageNumberLeavesTheAreaBlack) {
    const SimState before = sim;
    view.FigureKind = 2;
    view.DPhi = 0.1L;
    RecordingCanvas canvas;
    DrawSpiral(sim, view, canvas, Area);
    // Only the clear is drawn, and the image is not turned even though DPhi is set.
    ASSERT_EQ(canvas.ops.size(), 1u);
    EXPECT_EQ(canvas.ops[0].kind, Kind::Fill);
    EXPECT_TRUE(SameBits(sim.ViewX, before.ViewX));
}

TEST(RedrawViewTest, PicksTheDrawingBySpiralMode) {
    SimState sim = EmptySim();
    ViewState view = StartupView();
    sim.SpiralMode = true;
    BuildFigure(sim, 1);
    sim.Gravon[1] = 1;
    RecordingCanvas spiral;
    RedrawView(sim, view, spiral, Area);
    // Spiral mode draws lines only, even though slot 1 is flagged live.
    EXPECT_EQ(spiral.Only(Kind::Line).size(), 51u);
    EXPECT_TRUE(spiral.Only(Kind::Pixel).empty());

    sim.SpiralMode = false;
    RecordingCanvas mivons;
    RedrawView(sim, view, mivons, Area);
    // Mivon mode draws one pixel for the one live slot.
    EXPECT_EQ(mivons.Only(Kind::Pixel).size(), 1u);
    EXPECT_TRUE(mivons.Only(Kind::Line).empty());
}

}  // namespace
