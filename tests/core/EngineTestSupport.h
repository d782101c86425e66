#pragma once

#include <cstdint>
#include <ostream>
#include <random>
#include <string>

#include "core/Global.h"
#include "core/Laws.h"
#include "tests/ExactBits.h"

inline constexpr LawKind AllLaws[] = {LawKind::EGravons, LawKind::PGravons, LawKind::SEGravons,
                                      LawKind::SPGravons, LawKind::AcceleratZero};
std::string LawName(LawKind law);
void PrintTo(LawKind law, std::ostream* os);

// The 10 bytes that hold an extended value; the rest of its 16-byte slot is padding.
std::string Hex(Extended value);

// Compares every field a step can touch, value by value on their 10 bytes. Empty when equal,
// otherwise the first difference ("XNew[7]: ... vs ...").
std::string FirstDifference(const SimState& a, const SimState& b);

// A state with SlotCount 48, no live mivon, the given Dt and AnnDistance 0.01.
SimState EmptyState(Extended dt = 0.001L);
void PlaceMivon(SimState& sim, int k, Extended a, Extended b, Extended x, Extended y, Extended z,
                Extended v = 0, Extended u = 0, Extended w = 0);

// A random configuration: about liveShare of the 48 slots live, dead slots holding values too,
// parameters drawn from a few shared values and from free ones so that equal A and B occur,
// positions spread over a cube of the given edge so that nothing comes close enough to blow up.
SimState RandomState(std::mt19937_64& rng, double liveShare, Extended edge, Extended dt);

// FNV-1a over the 10 bytes of every position, velocity and working value of slots 1..48 and
// over the gravon flags.
std::uint64_t StateHash(const SimState& sim);
