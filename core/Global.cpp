/*
 * Defines the process-wide simulation state, and the helpers that restart a configuration's step
 * count and copy a slot's shown values.
 */
#include "core/Global.h"

SimState Sim;

void ConfigurationReplaced(SimState& sim) {
    sim.StepCount = 0;
    ++sim.Replacements;
}

void SyncSlot(SimState& sim, int k) {
    sim.XNew[k] = sim.X[k];
    sim.YNew[k] = sim.Y[k];
    sim.ZNew[k] = sim.Z[k];
    sim.VNew[k] = sim.V[k];
    sim.UNew[k] = sim.U[k];
    sim.WNew[k] = sim.W[k];
    sim.ViewX[k] = sim.X[k];
    sim.ViewY[k] = sim.Y[k];
    sim.ViewZ[k] = sim.Z[k];
}
