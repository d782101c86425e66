#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "core/Global.h"
#include "view/ViewState.h"

inline constexpr int DefaultPickRadius = 4;

// The pixel that DrawMivons sets for a slot with the view as it is now: none in spiral mode, for a
// slot outside 1..SlotCount or without its gravon flag.
std::optional<std::pair<std::int32_t, std::int32_t>> MivonPixel(const ViewState& view, const SimState& sim, int slot);

// The live slot whose drawn pixel is nearest to (x, y), by Euclidean distance in whole pixels,
// at most `radius` away. Among equally near ones the mivon nearer to the viewer wins (the larger
// rotated second coordinate, see RotatedPoint), and among those the lower slot. Nothing is picked
// in spiral mode, at Scale 0 or a scale that is not finite, nor a mivon whose display point or
// its rotation is not finite.
std::optional<int> PickSlot(const ViewState& view, const SimState& sim, int x, int y,
                            int radius = DefaultPickRadius);
