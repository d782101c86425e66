#pragma once

#include <cmath>

#include "core/Global.h"

// The five choices of the "Formula" group, in their order of evaluation.
enum class LawKind { EGravons, PGravons, SEGravons, SPGravons, AcceleratZero };

// Constants of the SE and SP laws; their product is formed at run time.
inline constexpr Extended LawC = 1.924L;
inline constexpr Extended LawD = 2.25L;

// exp(exponent * ln(base)) at extended precision; every power of the laws goes through it,
// the exponents 1 and 2 included. Defined for base > 0. Inline so that every caller hands logl its
// argument as one extended store: passed through a call of its own, the argument was copied in two
// 8-byte halves, which logl's 10-byte load cannot take from the store buffer, and waited for them.
inline Extended Power(Extended base, Extended exponent) {
    return expl(exponent * logl(base));
}

// Accelerations of every live slot along x, y and z, from the positions X, Y, Z at the start of
// the step. Each sum runs over the partners in ascending slot order with the laws' operation
// order, so the bits equal those of a literal per-axis evaluation; what is shared by the three
// axes and by the two mivons of a pair is computed once. Entries of slots that are not live are 0.
struct Accelerations {
    SlotValues X{}, Y{}, Z{};
};
void ComputeAccelerations(const SimState& sim, LawKind law, Accelerations& out);
