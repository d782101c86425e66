/*
 * Converts a configuration record between its 3912 file bytes, the MivonFileRecord in sim.FileRec
 * and the live state. EncodeRecord and DecodeRecord place each field at its fixed offset, ten
 * bytes per extended value and one byte per flag. SnapshotToRecord and LoadFromRecord copy between
 * sim.FileRec and the state. A save runs SnapshotToRecord and then EncodeRecord; a load runs
 * DecodeRecord into sim.FileRec and then LoadFromRecord.
 */
#include "persistence/MivonFileRecord.h"

#include <bit>
#include <cstring>

namespace {

// The x87 type sits in memory exactly as the file holds it (significand first, then sign and
// exponent), so its first 10 bytes are the field on a little-endian host.
static_assert(std::endian::native == std::endian::little, "the record layout assumes a little-endian host");
// The type may be wider than the field, as with 16-byte storage; only its first ten bytes are
// written to the file.
static_assert(sizeof(Extended) >= 10);

constexpr std::size_t ExtendedBytes = 10;
// Each array holds slots 1..MaxSlots at ten bytes apiece. A starts at 24 and B at 504, so
// ArrayBytes is 480 and MaxSlots is 48.
constexpr std::size_t ArrayBytes = MaxSlots * ExtendedBytes;

// These checks tie the offsets in the header to the field sizes, so a changed offset or slot count
// stops the build instead of shifting fields in the file.
static_assert(RecordOffset::Dt == RecordOffset::AnnDistance + ExtendedBytes);
static_assert(RecordOffset::AnnOn == RecordOffset::Dt + ExtendedBytes);
static_assert(RecordOffset::Reserved == RecordOffset::AnnOn + 1);
static_assert(RecordOffset::A == RecordOffset::Reserved + 3);
static_assert(RecordOffset::B == RecordOffset::A + ArrayBytes);
static_assert(RecordOffset::X == RecordOffset::B + ArrayBytes);
static_assert(RecordOffset::Y == RecordOffset::X + ArrayBytes);
static_assert(RecordOffset::Z == RecordOffset::Y + ArrayBytes);
static_assert(RecordOffset::V == RecordOffset::Z + ArrayBytes);
static_assert(RecordOffset::U == RecordOffset::V + ArrayBytes);
static_assert(RecordOffset::W == RecordOffset::U + ArrayBytes);
static_assert(RecordOffset::Gravon == RecordOffset::W + ArrayBytes);
// Traced: 3864 + 48 one-byte Gravon entries gives 3912.
static_assert(RecordSize == RecordOffset::Gravon + MaxSlots);

// Values move as raw bytes, never through the FPU: a signalling NaN or an unnormal from a file
// must come back out exactly as it went in.
void CopyExtended(Extended& to, const Extended& from) {
    std::memcpy(&to, &from, sizeof(Extended));
}

void PutExtended(RecordBytes& out, std::size_t offset, const Extended& value) {
    std::memcpy(out.data() + offset, &value, ExtendedBytes);
}

void GetExtended(const RecordBytes& in, std::size_t offset, Extended& value) {
    // Zeroing first keeps the bytes beyond the ten stored ones from holding stale values.
    std::memset(&value, 0, sizeof(Extended));
    std::memcpy(&value, in.data() + offset, ExtendedBytes);
}

void PutArray(RecordBytes& out, std::size_t offset, const SlotValues& values) {
    // Slot k goes to offset + (k-1)*10, so slot 1 of A lands at 24 and slot 48 at 494.
    for (int k = 1; k <= MaxSlots; ++k)
        PutExtended(out, offset + static_cast<std::size_t>(k - 1) * ExtendedBytes, values[k]);
}

void GetArray(const RecordBytes& in, std::size_t offset, SlotValues& values) {
    for (int k = 1; k <= MaxSlots; ++k)
        GetExtended(in, offset + static_cast<std::size_t>(k - 1) * ExtendedBytes, values[k]);
}

}  // namespace

RecordBytes EncodeRecord(const MivonFileRecord& record) {
    // Every byte is written below; the zero start only matters if a field is added without a
    // matching Put.
    RecordBytes out{};
    PutExtended(out, RecordOffset::AnnDistance, record.AnnDistance);
    PutExtended(out, RecordOffset::Dt, record.Dt);
    out[RecordOffset::AnnOn] = record.AnnOn;
    // Reserved bytes are written back exactly as read, so a decoded record encodes to the same
    // bytes.
    for (std::size_t i = 0; i < record.Reserved.size(); ++i)
        out[RecordOffset::Reserved + i] = record.Reserved[i];
    PutArray(out, RecordOffset::A, record.A);
    PutArray(out, RecordOffset::B, record.B);
    PutArray(out, RecordOffset::X, record.X);
    PutArray(out, RecordOffset::Y, record.Y);
    PutArray(out, RecordOffset::Z, record.Z);
    PutArray(out, RecordOffset::V, record.V);
    PutArray(out, RecordOffset::U, record.U);
    PutArray(out, RecordOffset::W, record.W);
    for (int k = 1; k <= MaxSlots; ++k)
        out[RecordOffset::Gravon + static_cast<std::size_t>(k - 1)] = record.Gravon[k];
    return out;
}

MivonFileRecord DecodeRecord(const RecordBytes& bytes) {
    MivonFileRecord record{};
    GetExtended(bytes, RecordOffset::AnnDistance, record.AnnDistance);
    GetExtended(bytes, RecordOffset::Dt, record.Dt);
    record.AnnOn = bytes[RecordOffset::AnnOn];
    for (std::size_t i = 0; i < record.Reserved.size(); ++i)
        record.Reserved[i] = bytes[RecordOffset::Reserved + i];
    GetArray(bytes, RecordOffset::A, record.A);
    GetArray(bytes, RecordOffset::B, record.B);
    GetArray(bytes, RecordOffset::X, record.X);
    GetArray(bytes, RecordOffset::Y, record.Y);
    GetArray(bytes, RecordOffset::Z, record.Z);
    GetArray(bytes, RecordOffset::V, record.V);
    GetArray(bytes, RecordOffset::U, record.U);
    GetArray(bytes, RecordOffset::W, record.W);
    for (int k = 1; k <= MaxSlots; ++k)
        record.Gravon[k] = bytes[RecordOffset::Gravon + static_cast<std::size_t>(k - 1)];
    return record;
}

void SnapshotToRecord(SimState& sim) {
    MivonFileRecord& rec = sim.FileRec;
    CopyExtended(rec.AnnDistance, sim.AnnDistance);
    rec.AnnOn = sim.AnnOn;
    CopyExtended(rec.Dt, sim.Dt);
    // Only slots 1..SlotsInUse(sim) are copied. Higher slots in the record keep what they held,
    // such as values from the last file read.
    const int slots = SlotsInUse(sim);
    for (int i = 1; i <= slots; ++i)
        rec.Gravon[i] = sim.Gravon[i];
    for (int i = 1; i <= slots; ++i) {
        CopyExtended(rec.A[i], sim.A[i]);
        CopyExtended(rec.B[i], sim.B[i]);
        CopyExtended(rec.X[i], sim.X[i]);
        CopyExtended(rec.Y[i], sim.Y[i]);
        CopyExtended(rec.Z[i], sim.Z[i]);
        CopyExtended(rec.V[i], sim.V[i]);
        CopyExtended(rec.U[i], sim.U[i]);
        CopyExtended(rec.W[i], sim.W[i]);
    }
    // Reserved keeps whatever the buffer holds: zero, or the bytes of the last record read.
}

void LoadFromRecord(SimState& sim) {
    const MivonFileRecord& rec = sim.FileRec;
    CopyExtended(sim.AnnDistance, rec.AnnDistance);
    sim.AnnOn = rec.AnnOn;
    CopyExtended(sim.Dt, rec.Dt);
    // Slots above SlotsInUse keep their state values, but the loop below still syncs them.
    const int slots = SlotsInUse(sim);
    for (int i = 1; i <= slots; ++i)
        sim.Gravon[i] = rec.Gravon[i];
    for (int i = 1; i <= slots; ++i) {
        CopyExtended(sim.A[i], rec.A[i]);
        CopyExtended(sim.B[i], rec.B[i]);
        CopyExtended(sim.X[i], rec.X[i]);
        CopyExtended(sim.Y[i], rec.Y[i]);
        CopyExtended(sim.Z[i], rec.Z[i]);
        CopyExtended(sim.V[i], rec.V[i]);
        CopyExtended(sim.U[i], rec.U[i]);
        CopyExtended(sim.W[i], rec.W[i]);
    }
    // Every slot, live or not: a run integrates from the working copies.
    for (int k = 1; k <= MaxSlots; ++k)
        SyncSlot(sim, k);
}
