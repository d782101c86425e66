#pragma once

#include <cmath>

#include "core/Global.h"

// The run's annihilation test for the pair of slots i and j, the gravon flags aside. The run
// calls these in this order for i of its outer loop and j of its inner one; each is symmetric in
// i and j, so anyone else may ask in either order.

// One odd slot and one even one.
inline bool OppositeParity(int i, int j) { return (i + j) % 2 != 0; }

// Equal parameters means a difference of exactly 0 (so two infinities are not equal).
inline bool EqualParameters(const SimState& sim, int i, int j) {
    return sim.A[j] - sim.A[i] == 0 && sim.B[j] - sim.B[i] == 0;
}

// Closeness is a box, not a distance: strictly less than AnnDistance on each axis.
inline bool InsideAnnihilationBox(const SimState& sim, int i, int j) {
    return fabsl(sim.X[j] - sim.X[i]) < sim.AnnDistance && fabsl(sim.Y[j] - sim.Y[i]) < sim.AnnDistance &&
           fabsl(sim.Z[j] - sim.Z[i]) < sim.AnnDistance;
}
