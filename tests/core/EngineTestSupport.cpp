/*
 * Gives the engine tests readable names and dumps for laws and extended values, and builds,
 * compares and hashes whole simulation states. FirstDifference and StateHash both walk the same
 * StepFields table, so a field added there is both compared and hashed. EmptyState, PlaceMivon and
 * RandomState build states, with RandomState going through the other two, so random states are set
 * up the same way as hand-built ones.
 */
#include "EngineTestSupport.h"

#include <cstdio>
#include <cstring>

std::string LawName(LawKind law) {
    switch (law) {
    case LawKind::EGravons: return "E";
    case LawKind::PGravons: return "P";
    case LawKind::SEGravons: return "SE";
    case LawKind::SPGravons: return "SP";
    case LawKind::AcceleratZero: return "Zero";
    }
    // Reached only for a value outside the listed kinds.
    return "?";
}

// Google Test calls this overload to print a LawKind in parameter names and failure messages.
void PrintTo(LawKind law, std::ostream* os) {
    *os << LawName(law);
}

std::string Hex(Extended value) {
    unsigned char bytes[10];
    std::memcpy(bytes, &value, 10);
    char text[64];
    // Prints bytes 9 down to 0, high-order first, so the two bytes before the colon are the top of
    // the value; the padding beyond byte 9 is never read.
    std::snprintf(text, sizeof text, "%Lg [%02x%02x:%02x%02x%02x%02x%02x%02x%02x%02x]", value,
                  bytes[9], bytes[8], bytes[7], bytes[6], bytes[5], bytes[4], bytes[3], bytes[2],
                  bytes[1], bytes[0]);
    return text;
}

namespace {

struct NamedValues {
    const char* name;
    const SlotValues SimState::*field;
};

// A SlotValues field of SimState left out of this table is neither compared nor hashed.
constexpr NamedValues StepFields[] = {
    {"X", &SimState::X},         {"Y", &SimState::Y},         {"Z", &SimState::Z},
    {"V", &SimState::V},         {"U", &SimState::U},         {"W", &SimState::W},
    {"XNew", &SimState::XNew},   {"YNew", &SimState::YNew},   {"ZNew", &SimState::ZNew},
    {"VNew", &SimState::VNew},   {"UNew", &SimState::UNew},   {"WNew", &SimState::WNew},
    {"ViewX", &SimState::ViewX}, {"ViewY", &SimState::ViewY}, {"ViewZ", &SimState::ViewZ},
    {"A", &SimState::A},         {"B", &SimState::B},
};

}  // namespace

std::string FirstDifference(const SimState& a, const SimState& b) {
    // Runs over slot 0 as well, while StateHash starts at slot 1.
    for (const auto& f : StepFields)
        for (int k = 0; k <= MaxSlots; ++k)
            if (!SameBits((a.*f.field)[k], (b.*f.field)[k]))
                return std::string(f.name) + "[" + std::to_string(k) + "]: " + Hex((a.*f.field)[k]) +
                       " vs " + Hex((b.*f.field)[k]);
    for (int k = 0; k <= MaxSlots; ++k)
        if (a.Gravon[k] != b.Gravon[k])
            return "Gravon[" + std::to_string(k) + "]: " + std::to_string(a.Gravon[k]) + " vs " +
                   std::to_string(b.Gravon[k]);
    if (!SameBits(a.Dt, b.Dt) || !SameBits(a.AnnDistance, b.AnnDistance) || a.AnnOn != b.AnnOn)
        return "Dt, AnnDistance or AnnOn";
    if (a.StepCount != b.StepCount)
        return "StepCount: " + std::to_string(a.StepCount) + " vs " + std::to_string(b.StepCount);
    if (a.Stopped != b.Stopped || a.SlotCount != b.SlotCount) return "Stopped or SlotCount";
    return {};
}

SimState EmptyState(Extended dt) {
    SimState sim;
    sim.SlotCount = MaxSlots;
    sim.Dt = dt;
    sim.AnnDistance = 0.01L;
    return sim;
}

void PlaceMivon(SimState& sim, int k, Extended a, Extended b, Extended x, Extended y, Extended z,
                Extended v, Extended u, Extended w) {
    // Marks the slot live; RandomState later overwrites this flag.
    sim.Gravon[k] = 1;
    sim.A[k] = a;
    sim.B[k] = b;
    sim.X[k] = x;
    sim.Y[k] = y;
    sim.Z[k] = z;
    sim.V[k] = v;
    sim.U[k] = u;
    sim.W[k] = w;
    // Called last, after every field is written.
    SyncSlot(sim, k);
}

SimState RandomState(std::mt19937_64& rng, double liveShare, Extended edge, Extended dt) {
    SimState sim = EmptyState(dt);
    // Values straight from the engine's raw output, drawn in a fixed sequence, so that a seed
    // gives the same configuration with any standard library and any compiler.
    auto unit = [&rng] { return static_cast<Extended>(rng() >> 11) * 0x1p-53L; };
    auto centred = [&unit] { return unit() - 0.5L; };
    const Extended sharedA[] = {1.0L, 0.75L, 2.5L};
    const Extended sharedB[] = {1.0L, 0.5L, 3.0L};
    for (int k = 1; k <= MaxSlots; ++k) {
        const bool sharedParameters = unit() < 0.5L;
        // Both branches take exactly one draw, so each slot uses the same number of draws
        // whichever way it goes.
        const Extended a = sharedParameters ? sharedA[rng() % 3] : 0.1L + 2 * unit();
        const Extended b = sharedParameters ? sharedB[rng() % 3] : 0.1L + 3 * unit();
        const Extended x = edge * centred();
        const Extended y = edge * centred();
        const Extended z = edge * centred();
        const Extended v = centred();
        const Extended u = centred();
        const Extended w = centred();
        PlaceMivon(sim, k, a, b, x, y, z, v, u, w);
        // Flags as a file may hold them: any non-zero byte is a live mivon.
        const bool live = unit() < liveShare;
        // Drawn even for dead slots, to keep the sequence fixed; 1 + rng() % 255 gives 1 to 255.
        const auto flag = static_cast<FlagByte>(1 + rng() % 255);
        sim.Gravon[k] = live ? flag : 0;
    }
    return sim;
}

std::uint64_t StateHash(const SimState& sim) {
    // The FNV-1a 64-bit offset basis; the factor below is the FNV 64-bit prime.
    std::uint64_t hash = 14695981039346656037ull;
    auto feed = [&hash](const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t n = 0; n < size; ++n) {
            hash ^= bytes[n];
            hash *= 1099511628211ull;
        }
    };
    for (const auto& f : StepFields)
        for (int k = 1; k <= MaxSlots; ++k) feed(&(sim.*f.field)[k], 10);
    for (int k = 1; k <= MaxSlots; ++k) feed(&sim.Gravon[k], 1);
    return hash;
}
