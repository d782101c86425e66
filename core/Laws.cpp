#include "core/Laws.h"

#include <cmath>

#include "core/PairTerms.h"

namespace {

using namespace pairterms;

// Every pair of live mivons is visited once, as (i, j) with i before j. Slot i's sums receive j's
// contribution now, slot j's sums receive i's; since the outer loop runs in ascending order too,
// every sum still collects its partners in ascending slot order, as a per-axis loop would.
// A row's transcendental terms are formed first and the sums afterwards, so that the sums are
// not spilled around every library call.
template <LawKind law>
void PairSums(const SimState& sim, const int* live, int count, Accelerations& out) {
    PairTerms row[MaxSlots];
    for (int p = 0; p < count; ++p) {
        const int i = live[p];
        for (int q = p + 1; q < count; ++q) {
            const int j = live[q];
            const Extended dx = sim.X[i] - sim.X[j], dy = sim.Y[i] - sim.Y[j], dz = sim.Z[i] - sim.Z[j];
            FormTerms<law>(row[q], (dx * dx + dy * dy) + dz * dz, sim.B[i], sim.B[j]);
        }
        const Extended xi = sim.X[i], yi = sim.Y[i], zi = sim.Z[i];
        const Extended ai = sim.A[i], bi = sim.B[i];
        Extended sumX = out.X[i], sumY = out.Y[i], sumZ = out.Z[i];
        for (int q = p + 1; q < count; ++q) {
            const int j = live[q];
            const PairTerms& t = row[q];
            const Extended aj = sim.A[j], bj = sim.B[j];
            // Each direction's difference is formed as written, the partner's parameters used.
            sumX = AddContribution<law>(sumX, t, t.toI, xi - sim.X[j], aj, bj);
            sumY = AddContribution<law>(sumY, t, t.toI, yi - sim.Y[j], aj, bj);
            sumZ = AddContribution<law>(sumZ, t, t.toI, zi - sim.Z[j], aj, bj);
            out.X[j] = AddContribution<law>(out.X[j], t, t.toJ, sim.X[j] - xi, ai, bi);
            out.Y[j] = AddContribution<law>(out.Y[j], t, t.toJ, sim.Y[j] - yi, ai, bi);
            out.Z[j] = AddContribution<law>(out.Z[j], t, t.toJ, sim.Z[j] - zi, ai, bi);
        }
        out.X[i] = sumX;
        out.Y[i] = sumY;
        out.Z[i] = sumZ;
    }
}

}  // namespace

void ComputeAccelerations(const SimState& sim, LawKind law, Accelerations& out) {
    out = Accelerations{};
    int live[MaxSlots];
    const int count = LiveSlots(sim, live);

    // AcceleratZero subtracts 0 from a sum that starts at +0 for every partner: the sum stays +0.
    switch (law) {
    case LawKind::EGravons: PairSums<LawKind::EGravons>(sim, live, count, out); break;
    case LawKind::PGravons: PairSums<LawKind::PGravons>(sim, live, count, out); break;
    case LawKind::SEGravons: PairSums<LawKind::SEGravons>(sim, live, count, out); break;
    case LawKind::SPGravons: PairSums<LawKind::SPGravons>(sim, live, count, out); break;
    case LawKind::AcceleratZero: break;
    }
}
