#pragma once

#include <span>

#include "core/Global.h"
#include "view/Canvas.h"
#include "view/ViewState.h"

// The marks laid over the mivons' picture for the mivons the user has chosen: a ring around each
// one's pixel and, while arranging by hand, its velocity arrow. They leave the mivons' own pixels
// alone, and a slot without a shown pixel has no mark.

// A colour of their own: apart from the mivons' lime and from every trail colour.
inline constexpr Rgb MarkColour{80, 160, 255};
// Every pixel of the ring is within picking reach (DefaultPickRadius) of the mivon it rings.
inline constexpr int RingRadius = 3;

// The pixels of the ring around (x, y): those whose distance from it rounds to RingRadius.
void DrawRing(Canvas& canvas, int x, int y, Rgb colour = MarkColour);

void DrawSelectionRings(const ViewState& view, const SimState& sim, std::span<const int> slots, Canvas& canvas);

// From each slot's pixel to the pixel of position + velocity * arrowTime (see ArrowTip), with a
// small square at the tip that shows where to take hold of it.
void DrawVelocityArrows(const ViewState& view, const SimState& sim, std::span<const int> slots, Extended arrowTime,
                        Canvas& canvas);
