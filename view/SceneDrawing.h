#pragma once

#include "core/Global.h"
#include "view/Canvas.h"
#include "view/ViewState.h"

// The drawing area: from (0, 0) to the window's outer width and the top edge of the bottom panel.
struct DrawingArea {
    int width = 0;
    int height = 0;
};

void ClearPicture(Canvas& canvas, DrawingArea area);
// Rotates and projects the live mivons by the view angles and draws one lime pixel each.
void DrawMivons(const SimState& sim, ViewState& view, Canvas& canvas, DrawingArea area);
// Turns the spiral image once more by the spin increments and draws its wire model.
void DrawSpiral(SimState& sim, ViewState& view, Canvas& canvas, DrawingArea area);
// DrawSpiral in spiral mode, DrawMivons otherwise.
void RedrawView(SimState& sim, ViewState& view, Canvas& canvas, DrawingArea area);
