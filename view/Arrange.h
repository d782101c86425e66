#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "core/Global.h"
#include "core/Vector3.h"
#include "view/ViewState.h"

// Arranging mivons by hand: drags in the plane of the screen, taken back into the model through
// the inverse of the mivons' camera (the transpose of MivonsRotation, and the scale). Each drag
// keeps the depth, the rotated second coordinate, up to rounding. The pixel under a drag moves by
// exactly the drag: the moved point is projected onto the centre of the pixel where the drag
// ended. No drag has a result at Scale 0 (every point is drawn at one place), at a scale that is
// not finite, for a point that is not finite or whose pixel lies beyond the 32-bit range, or
// when the result would not be finite.

// Where a drag by (dx, dy) pixels moves a mivon at `position`.
std::optional<Vector3> DragPosition(const ViewState& view, const Vector3& position, int dx, int dy);

// The velocity arrow of a mivon runs from its pixel to the pixel of position + velocity * T.
std::pair<std::int32_t, std::int32_t> ArrowTip(const ViewState& view, const Vector3& position,
                                               const Vector3& velocity, Extended arrowTime);

// The velocity that a drag of the arrow's tip by (dx, dy) pixels gives: its screen-plane part
// changes so that the tip lands on the pixel where the drag ended, its depth part stays.
// arrowTime must be positive and finite.
std::optional<Vector3> DragVelocity(const ViewState& view, const Vector3& position, const Vector3& velocity,
                                    Extended arrowTime, int dx, int dy);

// Arrows from 20 to 50 pixels read well. The arrow time T is a round number of the steps 1, 2, 5
// times a power of ten: the largest that keeps the longest arrow of the given slots' velocities
// (the shown V, U, W, their screen-plane part) within 50 pixels, which makes it longer than 20.
// A current T is kept while it keeps the longest arrow between 10 and 100 pixels, so that the
// arrows do not jump at every drag or step. Without any screen-plane velocity T is the current
// one, or 1.
inline constexpr Extended LongestArrowPixels = 50;
inline constexpr Extended ReadableArrowLow = 10, ReadableArrowHigh = 100;
Extended ArrowTime(const ViewState& view, const SimState& sim, std::span<const int> slots,
                   std::optional<Extended> current = std::nullopt);
