#pragma once

#include <cstddef>
#include <string>

#include "core/Global.h"
#include "core/Laws.h"
#include "core/Timeline.h"

// What an undo entry keeps of the configuration shown, to put it back exactly: its state at the
// step shown with the law in force (a checkpoint, shared with the timeline where the timeline
// holds the same state), its name, Save's target, and whether the spiral image is shown. The
// start file's name is not kept: it mirrors the start file, which undo never rewrites.
struct ConfigurationSnapshot {
    CheckpointPtr state;
    bool spiralMode = false;
    std::string configName;
    bool configNameHasFile = false;
    bool configFileLonger = false;
    // What the window's name box and dt box show, in UTF-8: the name, or a figure's title in its
    // place; the dt as typed, which is not always the dt's own text.
    std::string nameShown;
    std::string dtShown;
};

// The snapshot of sim under `law`. `shared`, when it holds the same state, is kept in place of a
// copy of its own.
ConfigurationSnapshot TakeSnapshot(const SimState& sim, LawKind law, const CheckpointPtr& shared = nullptr);
// Puts a snapshot's state, step, name, Save's target and spiral flag into sim.
void PutSnapshot(const ConfigurationSnapshot& snapshot, SimState& sim);
// Whether two snapshots hold the same state to the bit, and the same names and flags.
bool SameSnapshot(const ConfigurationSnapshot& a, const ConfigurationSnapshot& b);
// Whether only their states differ: the same name, target and image.
bool SameNaming(const ConfigurationSnapshot& a, const ConfigurationSnapshot& b);
