#pragma once

#include <array>
#include <cstdint>

#include "core/Global.h"

using RotationMatrix = std::array<std::array<Extended, 3>, 3>;  // [row][column], R11 = [0][0]
using SlotPixels = std::array<std::int32_t, MaxSlots + 1>;        // indexed by slot, entry 0 unused

// The one view state of the process: angles, spin, zoom, centre, shift and command steps.
struct ViewState {
    SlotPixels ScreenX{}, ScreenY{};
    Extended ShiftX = 0, ShiftY = 0;
    Extended DTeta = 0, DPsi = 0, DPhi = 0;
    Extended Teta = 0, Psi = 0, Phi = 0;
    RotationMatrix RotMatrix{};
    Extended Scale = 0;
    std::int32_t CenterX = 0, CenterY = 0;
    Extended AngleStep = 0, ScaleStep = 0, MoveStep = 0;
    std::int32_t FigureKind = 0;
    bool ShowNumbers = false;
    bool SpinOn = false;
    std::int32_t LeftDownX = 0, LeftDownY = 0, RightDownX = 0, RightDownY = 0;
};

extern ViewState View;
