#include "core/RunLoop.h"

#include <cmath>
#include <cstdint>

#include "core/Annihilation.h"

std::string StepFault::Message() const {
    std::string text = "Step " + std::to_string(step) + ": ";
    if (kind == Kind::Coincident)
        return text + "mivons " + std::to_string(first) + " and " + std::to_string(second) +
               " are at one place";
    return text + "the motion of mivon " + std::to_string(first) + " is no longer finite (overflow)";
}

namespace {

// Why a step went non-finite: two live mivons at one place make every law divide zero by zero;
// anything else is an overflow (or a value that was not finite to begin with).
StepFault DescribeFault(const SimState& sim, LawKind law, StepNumber stepNumber, int firstBad) {
    StepFault fault;
    fault.step = stepNumber;
    const int n = SlotsInUse(sim);
    const bool interacting = law == LawKind::EGravons || law == LawKind::PGravons ||
                             law == LawKind::SEGravons || law == LawKind::SPGravons;
    if (interacting) {
        for (int i = 1; i <= n; ++i) {
            if (!sim.Gravon[i]) continue;
            for (int j = i + 1; j <= n; ++j) {
                if (!sim.Gravon[j]) continue;
                const Extended dx = sim.X[i] - sim.X[j];
                const Extended dy = sim.Y[i] - sim.Y[j];
                const Extended dz = sim.Z[i] - sim.Z[j];
                if ((dx * dx + dy * dy) + dz * dz == 0) {
                    fault.kind = StepFault::Kind::Coincident;
                    fault.first = i;
                    fault.second = j;
                    return fault;
                }
            }
        }
    }
    fault.kind = StepFault::Kind::Overflow;
    fault.first = firstBad;
    return fault;
}

// After a shared step the sums lie in the other threads' caches, and the positions about to be
// written in theirs as well: all those lines are asked for at once rather than one at a time as
// the update reaches them.
void FetchAfterSharedStep(const SimState& sim, const Accelerations& acc, int n) {
    constexpr int SlotsPerLine = 64 / sizeof(Extended);
    for (int i = 0; i <= n; i += SlotsPerLine) {
        __builtin_prefetch(&acc.X[i]);
        __builtin_prefetch(&acc.Y[i]);
        __builtin_prefetch(&acc.Z[i]);
        __builtin_prefetch(&sim.X[i], 1);
        __builtin_prefetch(&sim.Y[i], 1);
        __builtin_prefetch(&sim.Z[i], 1);
    }
}

struct WorkingValues {
    SlotValues V{}, X{}, U{}, Y{}, W{}, Z{};
};

}  // namespace

std::optional<StepFault> AdvanceOneStep(SimState& sim, LawKind law, StepNumber stepNumber,
                                        ThreadedAccelerations* team, Annihilations* annihilated) {
    if (annihilated != nullptr) annihilated->count = 0;
    const int n = SlotsInUse(sim);
    Accelerations acc;
    const std::int64_t sharedBefore = team != nullptr ? team->SharedSteps() : 0;
    if (team != nullptr)
        team->Compute(sim, law, acc);
    else
        ComputeAccelerations(sim, law, acc);

    if (team != nullptr && team->SharedSteps() != sharedBefore) FetchAfterSharedStep(sim, acc, n);

    // The new working values go into locals first: a step that would leave any of them
    // non-finite is refused and must leave the state untouched.
    WorkingValues next;
    int firstBad = 0;
    for (int i = 1; i <= n; ++i) {
        if (!sim.Gravon[i]) continue;
        next.V[i] = sim.VNew[i] + (acc.X[i] * sim.Dt);
        next.X[i] = sim.XNew[i] + (next.V[i] * sim.Dt);
        next.U[i] = sim.UNew[i] + (acc.Y[i] * sim.Dt);
        next.Y[i] = sim.YNew[i] + (next.U[i] * sim.Dt);
        next.W[i] = sim.WNew[i] + (acc.Z[i] * sim.Dt);
        next.Z[i] = sim.ZNew[i] + (next.W[i] * sim.Dt);
        const bool finite = std::isfinite(next.V[i]) && std::isfinite(next.X[i]) &&
                            std::isfinite(next.U[i]) && std::isfinite(next.Y[i]) &&
                            std::isfinite(next.W[i]) && std::isfinite(next.Z[i]);
        if (!finite && firstBad == 0) firstBad = i;
    }
    if (firstBad != 0) return DescribeFault(sim, law, stepNumber, firstBad);

    for (int i = 1; i <= n; ++i) {
        if (!sim.Gravon[i]) continue;
        sim.VNew[i] = next.V[i];
        sim.XNew[i] = next.X[i];
        sim.UNew[i] = next.U[i];
        sim.YNew[i] = next.Y[i];
        sim.WNew[i] = next.W[i];
        sim.ZNew[i] = next.Z[i];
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

    if (!sim.AnnOn) return std::nullopt;
    // Flags are tested afresh for every pair, so each mivon goes with at most one partner and
    // pairs form greedily in slot order.
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j) {
            if (i == j || !sim.Gravon[j] || !sim.Gravon[i] || !OppositeParity(i, j)) continue;
            if (!EqualParameters(sim, i, j)) continue;
            if (InsideAnnihilationBox(sim, i, j)) {
                sim.Gravon[j] = 0;
                sim.Gravon[i] = 0;
                if (annihilated != nullptr) annihilated->pairs[annihilated->count++] = {i, j};
            }
        }
    }
    return std::nullopt;
}

std::optional<StepFault> RunLoop(SimState& sim, RunHooks& hooks, StepNumber startCount, int threads,
                                 StepSharing sharing) {
    ThreadedAccelerations team(threads, sharing);
    return RunLoop(sim, hooks, startCount, team);
}

std::optional<StepFault> RunLoop(SimState& sim, RunHooks& hooks, StepNumber startCount, ThreadedAccelerations& team) {
    Annihilations annihilated;
    StepNumber counter = startCount;
    std::uint64_t replacements = sim.Replacements;
    for (;;) {
        // A configuration that took the place of the running one counts its own steps.
        if (sim.Replacements != replacements) {
            replacements = sim.Replacements;
            counter = sim.StepCount;
        }
        ++counter;
        if (auto fault = AdvanceOneStep(sim, hooks.SelectedLaw(), counter, &team, &annihilated)) {
            sim.Stopped = true;
            return fault;
        }
        sim.StepCount = counter;
        if (annihilated.count > 0) hooks.Annihilated(sim, annihilated);
        hooks.StepDone(sim);
        hooks.PumpEvents(sim);
        if (sim.Stopped) return std::nullopt;
    }
}
