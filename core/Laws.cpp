#include "core/Laws.h"

#include <cmath>
#include <cstring>

Extended Power(Extended base, Extended exponent) {
    return expl(exponent * logl(base));
}

namespace {

// Same 10 bytes: the same computation on them gives the same bits, whatever the value.
bool SameBits(Extended a, Extended b) {
    return std::memcmp(&a, &b, 10) == 0;
}

// Contribution of partner j to i's sum along one axis (a, b: j's parameters; d: the difference
// along the axis; s = r + C sin(D r), s' = 1 + C D cos(D r)):
//   E  -a b e^(-b/r) d / r^3           P   a b r^(b/r) (1 - ln r) d / r^3
//   SE -a b e^(-b/s) s' d / (s^2 r^2)   SP  a b r^(b/s) (s - s' r ln r) d / (s^2 r^2)
// Every product is formed in the laws' written order: another grouping changes the last bits.

// What a pair shares, formed once for both mivons and all three axes.
struct PairTerms {
    Extended inv;    // E, P: 1/Power(r2, 1.5); SE, SP: 1/Power(r2, 1)
    Extended invS2;  // SE, SP: 1/Power(s, 2)
    Extended factor; // P: 1 - ln r; SE: s'; SP: s - s' * (ln r * r)
    Extended toI;    // the exponential or power that carries j's B into i's sums
    Extended toJ;    // the same with i's B, for j's sums
};

// Written in place: copying a freshly stored extended value as a block stalls the store buffer.
template <LawKind law>
void FormTerms(PairTerms& p, Extended r2, Extended bi, Extended bj) {
    const Extended r = sqrtl(r2);
    const bool sameB = SameBits(bi, bj);
    if constexpr (law == LawKind::EGravons) {
        p.inv = 1 / Power(r2, 1.5L);
        p.toI = expl(-bj / r);
        p.toJ = sameB ? p.toI : expl(-bi / r);
    } else if constexpr (law == LawKind::PGravons) {
        p.inv = 1 / Power(r2, 1.5L);
        // Power(r, b / r) is exp((b / r) * ln r): the same ln r as the law's own.
        const Extended lnr = logl(r);
        p.factor = 1 - lnr;
        p.toI = expl((bj / r) * lnr);
        p.toJ = sameB ? p.toI : expl((bi / r) * lnr);
    } else {
        const Extended s = sinl(r * LawD) * LawC + r;
        const Extended sd = cosl(r * LawD) * (LawC * LawD) + 1;
        p.invS2 = 1 / Power(s, 2);
        p.inv = 1 / Power(r2, 1);
        if constexpr (law == LawKind::SEGravons) {
            p.factor = sd;
            p.toI = expl(-bj / s);
            p.toJ = sameB ? p.toI : expl(-bi / s);
        } else {
            const Extended lnr = logl(r);
            p.factor = s - sd * (lnr * r);
            p.toI = expl((bj / s) * lnr);
            p.toJ = sameB ? p.toI : expl((bi / s) * lnr);
        }
    }
}

// One partner's contribution added to a sum, in the law's operation order; d is the difference
// along the axis, a and b the partner's parameters, toward the exponential or power of its b.
template <LawKind law>
Extended AddContribution(Extended sum, const PairTerms& p, Extended toward, Extended d, Extended a,
                         Extended b) {
    if constexpr (law == LawKind::EGravons) {
        return sum - toward * (((d * p.inv) * a) * b);
    } else if constexpr (law == LawKind::PGravons) {
        return p.factor * (toward * (((d * p.inv) * a) * b)) + sum;
    } else if constexpr (law == LawKind::SEGravons) {
        return sum - toward * (((p.factor * (p.invS2 * (d * p.inv))) * a) * b);
    } else {
        return toward * (((p.factor * (p.invS2 * (d * p.inv))) * a) * b) + sum;
    }
}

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
    int count = 0;
    for (int k = 1; k <= SlotsInUse(sim); ++k)
        if (sim.Gravon[k]) live[count++] = k;

    // AcceleratZero subtracts 0 from a sum that starts at +0 for every partner: the sum stays +0.
    switch (law) {
    case LawKind::EGravons: PairSums<LawKind::EGravons>(sim, live, count, out); break;
    case LawKind::PGravons: PairSums<LawKind::PGravons>(sim, live, count, out); break;
    case LawKind::SEGravons: PairSums<LawKind::SEGravons>(sim, live, count, out); break;
    case LawKind::SPGravons: PairSums<LawKind::SPGravons>(sim, live, count, out); break;
    case LawKind::AcceleratZero: break;
    }
}
