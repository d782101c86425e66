#pragma once

#include <vector>

#include <QString>

#include "core/Global.h"
#include "persistence/ConfigFiles.h"

// Configuration files of a few mivons placed by hand, for the window tests.
struct Mivon {
    int slot;
    Extended x, y, z;
    Extended v = 0, u = 0, w = 0;
    Extended a = 5, b = 1.5L;
    FlagByte flag = 1;
};

// A configuration file of these mivons, annihilation off unless asked for.
inline bool WriteConfig(const QString& path, const std::vector<Mivon>& mivons, Extended dt,
                        Extended annDistance = 0.01L, FlagByte annOn = 0) {
    SimState state{};
    state.SlotCount = MaxSlots;
    state.Dt = dt;
    state.AnnDistance = annDistance;
    state.AnnOn = annOn;
    for (const Mivon& m : mivons) {
        state.Gravon[m.slot] = m.flag;
        state.A[m.slot] = m.a;
        state.B[m.slot] = m.b;
        state.X[m.slot] = m.x;
        state.Y[m.slot] = m.y;
        state.Z[m.slot] = m.z;
        state.V[m.slot] = m.v;
        state.U[m.slot] = m.u;
        state.W[m.slot] = m.w;
    }
    return WriteConfigFile(state, path.toStdString()).Ok();
}
