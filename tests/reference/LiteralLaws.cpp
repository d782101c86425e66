/*
 * Computes accelerations and a whole integration step the direct way: for each live slot and each
 * axis, it sums one law's term over every other live slot, recomputing everything per call.
 * LiteralAdvanceOneStep updates each live slot's velocities and then positions from the old
 * positions, commits all slots together, and then annihilates matching pairs. The explicit
 * parentheses fix the order of operations that bit-for-bit comparison needs.
 */
#include "reference/LiteralLaws.h"

#include <cmath>

namespace {

// Computes base^exponent as exp(exponent · ln base), without powl; for example, r2 = 4 and
// exponent 1.5 give exp(1.5 ln 4) = 8, up to rounding.
Extended LiteralPower(Extended base, Extended exponent) {
    return expl(exponent * logl(base));
}

}  // namespace

Extended LiteralAcceleration(const SimState& sim, LawKind law, int i, Axis axis) {
    Extended sum = 0;
    // Slots are 1-based. A partner counts only if its flag is non-zero and it is not slot i
    // itself.
    for (int j = 1; j <= SlotsInUse(sim); ++j) {
        if (!sim.Gravon[j] || j == i) continue;
        Extended dx = sim.X[i] - sim.X[j];
        Extended dy = sim.Y[i] - sim.Y[j];
        Extended dz = sim.Z[i] - sim.Z[j];
        Extended r2 = (dx * dx + dy * dy) + dz * dz;
        Extended r = sqrtl(r2);
        // d is i's offset from j on the requested axis; for EGravons, each partner subtracts
        // exp(−b/r) · a · b · d / r³.
        Extended d = axis == Axis::X ? dx : (axis == Axis::Y ? dy : dz);
        Extended a = sim.A[j];
        Extended b = sim.B[j];
        if (law == LawKind::EGravons) {
            Extended t = ((d * (1 / LiteralPower(r2, 1.5L))) * a) * b;
            sum = sum - expl(-b / r) * t;
        }
        if (law == LawKind::PGravons) {
            Extended t = ((d * (1 / LiteralPower(r2, 1.5L))) * a) * b;
            sum = (1 - logl(r)) * (LiteralPower(r, b / r) * t) + sum;
        }
        if (law == LawKind::SEGravons) {
            Extended s = sinl(r * LawD) * LawC + r;
            Extended sd = cosl(r * LawD) * (LawC * LawD) + 1;
            Extended t = ((sd * ((1 / LiteralPower(s, 2)) * (d * (1 / LiteralPower(r2, 1))))) * a) * b;
            sum = sum - expl(-b / s) * t;
        }
        if (law == LawKind::SPGravons) {
            Extended s = sinl(r * LawD) * LawC + r;
            Extended sd = cosl(r * LawD) * (LawC * LawD) + 1;
            Extended t = (((s - sd * (logl(r) * r)) * ((1 / LiteralPower(s, 2)) * (d * (1 / LiteralPower(r2, 1))))) * a) * b;
            sum = LiteralPower(r, b / s) * t + sum;
        }
        if (law == LawKind::AcceleratZero) {
            // AcceleratZero leaves the sum at zero but still walks every partner.
            sum = sum - 0;
        }
    }
    return sum;
}

void LiteralAdvanceOneStep(SimState& sim, LawKind law) {
    const int n = SlotsInUse(sim);
    // Each update adds to the New arrays, so on entry VNew and XNew must equal V and X, as the
    // commit below leaves them.
    for (int i = 1; i <= n; ++i) {
        if (!sim.Gravon[i]) continue;
        Extended ax = LiteralAcceleration(sim, law, i, Axis::X);
        // The velocity is updated before the position, so the position moves with the new
        // velocity; for example, V = 1, a = 0 and Dt = 0.5 move X by 0.5.
        sim.VNew[i] = sim.VNew[i] + (ax * sim.Dt);
        sim.XNew[i] = sim.XNew[i] + (sim.VNew[i] * sim.Dt);
        Extended ay = LiteralAcceleration(sim, law, i, Axis::Y);
        sim.UNew[i] = sim.UNew[i] + (ay * sim.Dt);
        sim.YNew[i] = sim.YNew[i] + (sim.UNew[i] * sim.Dt);
        Extended az = LiteralAcceleration(sim, law, i, Axis::Z);
        sim.WNew[i] = sim.WNew[i] + (az * sim.Dt);
        sim.ZNew[i] = sim.ZNew[i] + (sim.WNew[i] * sim.Dt);
    }
    // The commit comes only after every slot's acceleration, so all forces in a step use the same
    // old positions.
    for (int i = 1; i <= n; ++i) {
        if (!sim.Gravon[i]) continue;
        sim.X[i] = sim.XNew[i];
        sim.V[i] = sim.VNew[i];
        sim.Y[i] = sim.YNew[i];
        sim.U[i] = sim.UNew[i];
        sim.Z[i] = sim.ZNew[i];
        sim.W[i] = sim.WNew[i];
        sim.ViewX[i] = sim.XNew[i];
        sim.ViewY[i] = sim.YNew[i];
        sim.ViewZ[i] = sim.ZNew[i];
    }
    if (!sim.AnnOn) return;
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j) {
            // A pair needs odd i + j (one odd and one even slot), equal A and B, and a gap under
            // AnnDistance on every axis, which makes the reach a box. A slot zeroed here fails the
            // flag test for all later pairs, so it annihilates at most once.
            if (i != j && sim.Gravon[j] && sim.Gravon[i] && (i + j) % 2 == 1 &&
                sim.A[j] - sim.A[i] == 0 && sim.B[j] - sim.B[i] == 0 &&
                fabsl(sim.X[j] - sim.X[i]) < sim.AnnDistance &&
                fabsl(sim.Y[j] - sim.Y[i]) < sim.AnnDistance &&
                fabsl(sim.Z[j] - sim.Z[i]) < sim.AnnDistance) {
                sim.Gravon[j] = 0;
                sim.Gravon[i] = 0;
            }
        }
    }
}
