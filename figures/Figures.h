#pragma once

#include <cstdint>

#include "core/Global.h"

// Builds the figure that sim.SpiralMode selects: the spiral image (figureKind 1) into the view
// points, or the easy square into slots 1..4. Clears all view points first; touches nothing else.
void BuildFigure(SimState& sim, std::int32_t figureKind);
