#pragma once

// Values that several view tests share: the main window's drawing area, a background, angles.

#include <limits>

#include "core/Extended.h"
#include "view/Canvas.h"
#include "view/SceneDrawing.h"

inline constexpr DrawingArea Area{605, 204};
inline constexpr Rgb Grey{128, 128, 128};
inline constexpr Extended HalfPi = 1.57079632679489661923L;
inline constexpr Extended Inf = std::numeric_limits<Extended>::infinity();
