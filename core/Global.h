#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/Extended.h"

// Mivon slots are numbered 1..48; every per-slot array is indexed by slot number and entry 0 is unused.
inline constexpr int MaxSlots = 48;
using SlotValues = std::array<Extended, MaxSlots + 1>;
using SlotFlags = std::array<FlagByte, MaxSlots + 1>;

// The in-memory image of one configuration file record (byte layout: persistence/MivonFileRecord.h).
struct MivonFileRecord {
    Extended AnnDistance = 0;
    Extended Dt = 0;
    FlagByte AnnOn = 0;
    std::array<std::uint8_t, 3> Reserved{};
    SlotValues A{}, B{}, X{}, Y{}, Z{}, V{}, U{}, W{};
    SlotFlags Gravon{};
};

// A count of steps, and a step's number. 64 bits never run out: at a million steps a second
// they last for almost 300 000 years, so a count never wraps to a negative number.
using StepNumber = std::int64_t;

// The one simulation state of the process.
struct SimState {
    bool Stopped = false;
    bool SpiralMode = false;
    StepNumber StepCount = 0;
    std::string StartName;
    std::string ConfigName;
    // True while the configuration in memory was last read from, or written to, the file that
    // ConfigName names; only then may Save write there without asking for a name, and does the
    // commentary live beside it. A figure's title, or a file that could not be read, has no
    // configuration of this one behind it.
    bool ConfigNameHasFile = false;
    // The file that ConfigName names held more than the one record read from it: Save asks for a
    // name rather than cut it to that record.
    bool ConfigFileLonger = false;
    // Grows each time another configuration takes the place of the one in memory (see
    // ConfigurationReplaced); a run in progress takes its step count afresh when it changes.
    std::uint64_t Replacements = 0;
    SlotValues ViewX{}, ViewY{}, ViewZ{};
    std::int32_t SlotCount = 0;
    Extended AnnDistance = 0;
    Extended Dt = 0;
    FlagByte AnnOn = 0;
    SlotValues A{}, B{};
    SlotValues X{}, XNew{}, Y{}, YNew{}, Z{}, ZNew{};
    SlotValues V{}, VNew{}, U{}, UNew{}, W{}, WNew{};
    SlotFlags Gravon{};
    MivonFileRecord FileRec{};
    bool ShowTime = false;
};

// The process-wide instance that the windows and the batch tool work on. Library operations take
// the state as a parameter so that tests can use states of their own.
extern SimState Sim;

// Another configuration has taken the place of the one in memory (New, Open, a figure): its steps
// count from 0, and a run in progress goes on with it from there.
void ConfigurationReplaced(SimState& sim);

// Copies slot k's shown position and velocity into its working copies and its display point.
void SyncSlot(SimState& sim, int k);

// Number of slots the loops of the program visit: SlotCount, never beyond the table.
inline int SlotsInUse(const SimState& sim) {
    return sim.SlotCount < 0 ? 0 : (sim.SlotCount > MaxSlots ? MaxSlots : sim.SlotCount);
}
