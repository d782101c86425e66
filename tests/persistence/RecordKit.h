#pragma once

// Helpers shared by the record and file tests: extended values built from their raw fields,
// bit-exact comparison, and a record image full of values that do not survive a trip through
// arithmetic (NaN payloads, signalling NaNs, unnormals, -0 ...).

#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "core/Global.h"
#include "persistence/MivonFileRecord.h"
#include "tests/ExactBits.h"

namespace kit {

using ::SameBits;

using TenBytes = std::array<std::uint8_t, 10>;

// The 10 file bytes of a value given by its fields: 64-bit significand (explicit integer bit),
// then sign and 15-bit biased exponent, little-endian.
inline TenBytes RawBytes(bool negative, std::uint16_t exponent, std::uint64_t significand) {
    TenBytes b{};
    for (int i = 0; i < 8; ++i) b[i] = static_cast<std::uint8_t>(significand >> (8 * i));
    const std::uint16_t top = static_cast<std::uint16_t>((negative ? 0x8000 : 0) | (exponent & 0x7FFF));
    b[8] = static_cast<std::uint8_t>(top & 0xFF);
    b[9] = static_cast<std::uint8_t>(top >> 8);
    return b;
}

inline Extended FromBytes(const TenBytes& b) {
    Extended v;
    std::memset(&v, 0, sizeof v);
    std::memcpy(&v, b.data(), b.size());
    return v;
}

inline TenBytes BytesOf(const Extended& v) {
    TenBytes b{};
    std::memcpy(b.data(), &v, b.size());
    return b;
}

// Values whose bits must come back unchanged.
inline std::vector<TenBytes> Awkward() {
    return {
        RawBytes(false, 0x7FFF, 0xC000000000000000ull),  // quiet NaN
        RawBytes(true, 0x7FFF, 0xC0000000DEADBEEFull),   // negative quiet NaN with payload
        RawBytes(false, 0x7FFF, 0x8000000000000001ull),  // signalling NaN
        RawBytes(true, 0x7FFF, 0xA5A5A5A5A5A5A5A5ull),   // negative signalling NaN, payload
        RawBytes(false, 0x7FFF, 0x8000000000000000ull),  // +infinity
        RawBytes(true, 0x7FFF, 0x8000000000000000ull),   // -infinity
        RawBytes(true, 0, 0),                            // -0
        RawBytes(false, 0, 1),                           // smallest denormal
        RawBytes(true, 0, 0x7FFFFFFFFFFFFFFFull),        // largest negative denormal
        RawBytes(false, 0, 0x8000000000000001ull),       // pseudo-denormal
        RawBytes(false, 0x3FFF, 0x4000000000000000ull),  // unnormal: integer bit clear
        RawBytes(false, 0x7FFF, 0x4000000000000000ull),  // pseudo-NaN
        RawBytes(false, 0x7FFE, 0xFFFFFFFFFFFFFFFFull),  // largest finite
        RawBytes(false, 0x0001, 0x8000000000000000ull),  // smallest normal
    };
}

// A full record image: random bytes with every awkward value planted into every array at
// different slots, and flag bytes 0, 1, 7 and 255 among the gravon flags and the switch.
inline RecordBytes AwkwardRecordImage(unsigned seed) {
    RecordBytes bytes{};
    std::mt19937 gen(seed);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(gen());
    const std::size_t arrays[] = {24, 504, 984, 1464, 1944, 2424, 2904, 3384};
    const auto awkward = Awkward();
    for (std::size_t f = 0; f < 8; ++f) {
        for (std::size_t i = 0; i < awkward.size(); ++i) {
            const std::size_t slot = (i * 3 + f * 5) % MaxSlots;  // 0-based
            std::memcpy(bytes.data() + arrays[f] + slot * 10, awkward[i].data(), 10);
        }
    }
    const std::uint8_t flags[] = {0, 1, 7, 255};
    for (std::size_t k = 0; k < MaxSlots; ++k) bytes[3864 + k] = flags[k % 4];
    bytes[20] = 7;
    return bytes;
}

// Every persistent and every copied value of two states, compared bit for bit.
inline bool SameTable(const SimState& a, const SimState& b) {
    const SlotValues SimState::*arrays[] = {
        &SimState::A,    &SimState::B,    &SimState::X,     &SimState::XNew,  &SimState::Y,
        &SimState::YNew, &SimState::Z,    &SimState::ZNew,  &SimState::V,     &SimState::VNew,
        &SimState::U,    &SimState::UNew, &SimState::W,     &SimState::WNew,  &SimState::ViewX,
        &SimState::ViewY, &SimState::ViewZ};
    for (auto field : arrays)
        for (int k = 1; k <= MaxSlots; ++k)
            if (!SameBits((a.*field)[k], (b.*field)[k])) return false;
    return a.Gravon == b.Gravon && a.AnnOn == b.AnnOn && SameBits(a.Dt, b.Dt) &&
           SameBits(a.AnnDistance, b.AnnDistance) && a.StartName == b.StartName &&
           a.ConfigName == b.ConfigName && a.StepCount == b.StepCount;
}

// A state whose every value is non-zero and distinct, to see what an operation overwrites.
inline SimState BusyState() {
    SimState sim;
    sim.SlotCount = 48;
    SlotValues SimState::*arrays[] = {
        &SimState::A,    &SimState::B,    &SimState::X,     &SimState::XNew,  &SimState::Y,
        &SimState::YNew, &SimState::Z,    &SimState::ZNew,  &SimState::V,     &SimState::VNew,
        &SimState::U,    &SimState::UNew, &SimState::W,     &SimState::WNew,  &SimState::ViewX,
        &SimState::ViewY, &SimState::ViewZ};
    int f = 1;
    for (auto field : arrays) {
        for (int k = 1; k <= MaxSlots; ++k) (sim.*field)[k] = f * 100 + k + 0.25L;
        ++f;
    }
    for (int k = 1; k <= MaxSlots; ++k) sim.Gravon[k] = 1;
    sim.AnnOn = 1;
    sim.Dt = 0.125L;
    sim.AnnDistance = 3.5L;
    sim.ConfigName = "busy.miv";
    sim.StartName = "busy-start.miv";
    sim.StepCount = 17;
    return sim;
}

}  // namespace kit
