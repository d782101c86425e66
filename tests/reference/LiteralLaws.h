#pragma once

#include "core/Global.h"
#include "core/Laws.h"

// The axis a literal acceleration is asked for.
enum class Axis { X, Y, Z };

// The laws and the step written the slow, obvious way: one axis at a time, every partner's
// distance, power, logarithm and exponential recomputed on every call. The engine's shared-pair
// step must give exactly the same bits; this is what it is compared against.
Extended LiteralAcceleration(const SimState& sim, LawKind law, int i, Axis axis);

// Integrate, commit and annihilate, one axis after the other, with no guard against
// non-finite values: the reference for the steps that the engine accepts.
void LiteralAdvanceOneStep(SimState& sim, LawKind law);
