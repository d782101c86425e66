#pragma once

#include <array>
#include <cstdint>

#include "core/Global.h"

struct FigurePoint {
    Extended x, y, z;
};

// The easy square: four mivons at rest at these corners, slot 1 first, all with these A and B.
std::array<FigurePoint, 4> EasySquareCorners();
inline constexpr Extended EasySquareA = 5;
inline constexpr Extended EasySquareB = 1.5L;

// Builds the figure that sim.SpiralMode selects: the spiral image (figureKind 1) into the view
// points, or the easy square into slots 1..4. Clears all view points first; touches nothing else.
void BuildFigure(SimState& sim, std::int32_t figureKind);
