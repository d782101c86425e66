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

// Every pair of live mivons is visited once, as (i, j) with i before j. Slot i's sums receive j's
// contribution now, slot j's sums receive i's; since the outer loop runs in ascending order too,
// every sum still collects its partners in ascending slot order, as a per-axis loop would.
// Everything that does not depend on the axis, or on which of the two is the target, is formed once;
// each expression keeps the operation order of the law, so the bits equal a literal evaluation.
// Power(r, e) = exp(e * ln r) is formed from the same ln r that the P and SP laws use on their own.
template <LawKind law>
void PairSums(const SimState& sim, const int* live, int count, Accelerations& out) {
    for (int p = 0; p < count; ++p) {
        const int i = live[p];
        const Extended xi = sim.X[i], yi = sim.Y[i], zi = sim.Z[i];
        const Extended ai = sim.A[i], bi = sim.B[i];
        Extended sumXi = out.X[i], sumYi = out.Y[i], sumZi = out.Z[i];
        for (int q = p + 1; q < count; ++q) {
            const int j = live[q];
            const Extended aj = sim.A[j], bj = sim.B[j];
            // Both directions are subtracted as written: negating one of them would flip the
            // sign of a zero difference.
            const Extended dxi = xi - sim.X[j], dyi = yi - sim.Y[j], dzi = zi - sim.Z[j];
            const Extended dxj = sim.X[j] - xi, dyj = sim.Y[j] - yi, dzj = sim.Z[j] - zi;
            const Extended r2 = (dxi * dxi + dyi * dyi) + dzi * dzi;
            const Extended r = sqrtl(r2);
            const bool sameB = SameBits(bi, bj);

            if constexpr (law == LawKind::EGravons || law == LawKind::PGravons) {
                const Extended inv = 1 / Power(r2, 1.5L);
                const Extended txi = ((dxi * inv) * aj) * bj, tyi = ((dyi * inv) * aj) * bj,
                               tzi = ((dzi * inv) * aj) * bj;
                const Extended txj = ((dxj * inv) * ai) * bi, tyj = ((dyj * inv) * ai) * bi,
                               tzj = ((dzj * inv) * ai) * bi;
                if constexpr (law == LawKind::EGravons) {
                    const Extended ej = expl(-bj / r);
                    const Extended ei = sameB ? ej : expl(-bi / r);
                    sumXi = sumXi - ej * txi;
                    sumYi = sumYi - ej * tyi;
                    sumZi = sumZi - ej * tzi;
                    out.X[j] = out.X[j] - ei * txj;
                    out.Y[j] = out.Y[j] - ei * tyj;
                    out.Z[j] = out.Z[j] - ei * tzj;
                } else {
                    const Extended lnr = logl(r);
                    const Extended k = 1 - lnr;
                    const Extended pj = expl((bj / r) * lnr);
                    const Extended pi = sameB ? pj : expl((bi / r) * lnr);
                    sumXi = k * (pj * txi) + sumXi;
                    sumYi = k * (pj * tyi) + sumYi;
                    sumZi = k * (pj * tzi) + sumZi;
                    out.X[j] = k * (pi * txj) + out.X[j];
                    out.Y[j] = k * (pi * tyj) + out.Y[j];
                    out.Z[j] = k * (pi * tzj) + out.Z[j];
                }
            } else {
                const Extended s = sinl(r * LawD) * LawC + r;
                const Extended sd = cosl(r * LawD) * (LawC * LawD) + 1;
                const Extended invS2 = 1 / Power(s, 2);
                const Extended invR2 = 1 / Power(r2, 1);
                const Extended gxi = invS2 * (dxi * invR2), gyi = invS2 * (dyi * invR2),
                               gzi = invS2 * (dzi * invR2);
                const Extended gxj = invS2 * (dxj * invR2), gyj = invS2 * (dyj * invR2),
                               gzj = invS2 * (dzj * invR2);
                if constexpr (law == LawKind::SEGravons) {
                    const Extended ej = expl(-bj / s);
                    const Extended ei = sameB ? ej : expl(-bi / s);
                    sumXi = sumXi - ej * (((sd * gxi) * aj) * bj);
                    sumYi = sumYi - ej * (((sd * gyi) * aj) * bj);
                    sumZi = sumZi - ej * (((sd * gzi) * aj) * bj);
                    out.X[j] = out.X[j] - ei * (((sd * gxj) * ai) * bi);
                    out.Y[j] = out.Y[j] - ei * (((sd * gyj) * ai) * bi);
                    out.Z[j] = out.Z[j] - ei * (((sd * gzj) * ai) * bi);
                } else {
                    const Extended lnr = logl(r);
                    const Extended k = s - sd * (lnr * r);
                    const Extended pj = expl((bj / s) * lnr);
                    const Extended pi = sameB ? pj : expl((bi / s) * lnr);
                    sumXi = pj * (((k * gxi) * aj) * bj) + sumXi;
                    sumYi = pj * (((k * gyi) * aj) * bj) + sumYi;
                    sumZi = pj * (((k * gzi) * aj) * bj) + sumZi;
                    out.X[j] = pi * (((k * gxj) * ai) * bi) + out.X[j];
                    out.Y[j] = pi * (((k * gyj) * ai) * bi) + out.Y[j];
                    out.Z[j] = pi * (((k * gzj) * ai) * bi) + out.Z[j];
                }
            }
        }
        out.X[i] = sumXi;
        out.Y[i] = sumYi;
        out.Z[i] = sumZi;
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
