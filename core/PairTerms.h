#pragma once

// What the one-thread and the threaded accelerations share: the terms a pair forms once, and one
// partner's contribution added to a sum. Internal to the library's laws.

#include <cmath>
#include <cstring>

#include "core/Laws.h"

namespace pairterms {

// The live slots in ascending order; returns their number.
inline int LiveSlots(const SimState& sim, int (&live)[MaxSlots]) {
    int count = 0;
    for (int k = 1; k <= SlotsInUse(sim); ++k)
        if (sim.Gravon[k]) live[count++] = k;
    return count;
}

// Same 10 bytes: the same computation on them gives the same bits, whatever the value.
inline bool SameBits(Extended a, Extended b) {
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

}  // namespace pairterms
