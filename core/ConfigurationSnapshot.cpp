/*
 * Builds, restores and compares the undo snapshots of a SimState, keeping the state as a
 * checkpoint that can be shared with the timeline.
 */
#include "core/ConfigurationSnapshot.h"

#include <memory>

ConfigurationSnapshot TakeSnapshot(const SimState& sim, LawKind law, const CheckpointPtr& shared) {
    ConfigurationSnapshot snapshot;
    Checkpoint state = TakeCheckpoint(sim, law, CheckpointKind::Change);
    // When shared holds the same state, the snapshot points at it instead of holding a copy of its
    // own. nameShown and dtShown are left empty here.
    snapshot.state = shared && SameState(*shared, state) ? shared : std::make_shared<const Checkpoint>(std::move(state));
    snapshot.spiralMode = sim.SpiralMode;
    snapshot.configName = sim.ConfigName;
    snapshot.configNameHasFile = sim.ConfigNameHasFile;
    snapshot.configFileLonger = sim.ConfigFileLonger;
    return snapshot;
}

void PutSnapshot(const ConfigurationSnapshot& snapshot, SimState& sim) {
    RestoreCheckpoint(*snapshot.state, sim);
    sim.SpiralMode = snapshot.spiralMode;
    sim.ConfigName = snapshot.configName;
    sim.ConfigNameHasFile = snapshot.configNameHasFile;
    sim.ConfigFileLonger = snapshot.configFileLonger;
}

bool SameNaming(const ConfigurationSnapshot& a, const ConfigurationSnapshot& b) {
    return a.spiralMode == b.spiralMode && a.configName == b.configName &&
           a.configNameHasFile == b.configNameHasFile && a.configFileLonger == b.configFileLonger && a.nameShown == b.nameShown &&
           a.dtShown == b.dtShown;
}

bool SameSnapshot(const ConfigurationSnapshot& a, const ConfigurationSnapshot& b) {
    // Two snapshots that point at the same checkpoint skip the full state comparison.
    return SameNaming(a, b) && (a.state == b.state || SameState(*a.state, *b.state));
}
