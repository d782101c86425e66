#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/Global.h"

// Byte layout of a configuration file: one record of 3912 bytes, little-endian, no header.
inline constexpr std::size_t RecordSize = 3912;
using RecordBytes = std::array<std::uint8_t, RecordSize>;

namespace RecordOffset {
inline constexpr std::size_t AnnDistance = 0;
inline constexpr std::size_t Dt = 10;
inline constexpr std::size_t AnnOn = 20;
inline constexpr std::size_t Reserved = 21;
inline constexpr std::size_t A = 24;
inline constexpr std::size_t B = 504;
inline constexpr std::size_t X = 984;
inline constexpr std::size_t Y = 1464;
inline constexpr std::size_t Z = 1944;
inline constexpr std::size_t V = 2424;
inline constexpr std::size_t U = 2904;
inline constexpr std::size_t W = 3384;
inline constexpr std::size_t Gravon = 3864;
}  // namespace RecordOffset

RecordBytes EncodeRecord(const MivonFileRecord& record);
MivonFileRecord DecodeRecord(const RecordBytes& bytes);

// Copies the persistent fields of the state into sim.FileRec (the reserved bytes stay as they are).
void SnapshotToRecord(SimState& sim);
// Spreads sim.FileRec into the state and synchronises every slot, live or not.
void LoadFromRecord(SimState& sim);
