#include "view/SceneDrawing.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "view/Camera.h"

namespace {

constexpr std::int32_t SpiralFigure = 1;
constexpr int SpiralPoints = 19;

// For every point from 4 on: the face it was glued along, drawn first -> k, second -> k, k -> third.
struct WireEdges {
    int k, first, second, third;
};

constexpr WireEdges SpiralWire[] = {
    {4, 1, 2, 3},    {5, 1, 2, 3},    {6, 1, 2, 5},    {7, 1, 2, 6},    {8, 2, 6, 7},
    {9, 2, 6, 8},    {10, 2, 8, 9},   {11, 2, 8, 10},  {12, 2, 10, 11}, {13, 2, 10, 12},
    {14, 10, 12, 13}, {15, 10, 12, 14}, {16, 10, 14, 15}, {17, 10, 14, 16}, {18, 10, 16, 17},
    {19, 10, 16, 18},
};

// The white edges mark the axis of the chain: 1-2, then 2-10 and 10-16.
bool IsWhiteEdge(int from, int to) {
    return (from == 2 && to == 10) || (from == 10 && to == 16);
}

// The number beside a mivon; a pixel clamped to the edge of the 32-bit range stays there.
int Beside(std::int32_t pixel) {
    constexpr std::int64_t highest = std::numeric_limits<std::int32_t>::max();
    return static_cast<int>(std::min<std::int64_t>(static_cast<std::int64_t>(pixel) + 2, highest));
}

void Segment(const ViewState& view, Canvas& canvas, int from, int to, Rgb pen) {
    canvas.MoveTo(view.ScreenX[from], view.ScreenY[from]);
    canvas.LineTo(view.ScreenX[to], view.ScreenY[to], pen);
}

}  // namespace

void ClearPicture(Canvas& canvas, DrawingArea area) {
    canvas.FillRect(0, 0, area.width, area.height, Black);
}

void DrawMivons(const SimState& sim, ViewState& view, Canvas& canvas, DrawingArea area) {
    view.RotMatrix = MivonsRotation(view);
    ProjectMivons(sim, view);
    ClearPicture(canvas, area);
    const int slots = SlotsInUse(sim);
    for (int i = 1; i <= slots; ++i)
        if (sim.Gravon[i]) canvas.SetPixel(view.ScreenX[i], view.ScreenY[i], Lime);
    if (!view.ShowNumbers) return;
    for (int i = 1; i <= slots; ++i)
        if (sim.Gravon[i])
            canvas.TextOut(Beside(view.ScreenX[i]), Beside(view.ScreenY[i]), std::to_string(i), Lime);
}

void DrawSpiral(SimState& sim, ViewState& view, Canvas& canvas, DrawingArea area) {
    BuildRotMatrix(view, view.DTeta, view.DPsi, view.DPhi);
    ClearPicture(canvas, area);
    if (view.FigureKind != SpiralFigure) return;
    // Turns the image itself: with non-zero increments every drawing, a repaint included,
    // turns it once more.
    RotateFigure(sim, view, SpiralPoints);

    Segment(view, canvas, 1, 2, White);
    canvas.LineTo(view.ScreenX[3], view.ScreenY[3], Red);
    canvas.LineTo(view.ScreenX[1], view.ScreenY[1], Red);
    for (const WireEdges& e : SpiralWire) {
        Segment(view, canvas, e.first, e.k, IsWhiteEdge(e.first, e.k) ? White : Red);
        Segment(view, canvas, e.second, e.k, Red);
        Segment(view, canvas, e.k, e.third, Red);
    }

    if (!view.ShowNumbers) return;
    // After the lines, so the numbers' black backgrounds cover them.
    for (int k = 1; k <= SpiralPoints; ++k)
        canvas.TextOut(view.ScreenX[k], view.ScreenY[k], std::to_string(k), Lime);
}

void RedrawView(SimState& sim, ViewState& view, Canvas& canvas, DrawingArea area) {
    if (sim.SpiralMode)
        DrawSpiral(sim, view, canvas, area);
    else
        DrawMivons(sim, view, canvas, area);
}
