#pragma once

#include <cstring>

#include "core/Global.h"

// Exact results are compared by their 10 bytes: -0 differs from +0, and a NaN equals itself.
inline bool SameBits(Extended a, Extended b) { return std::memcmp(&a, &b, 10) == 0; }

inline bool SameBits(const SlotValues& a, const SlotValues& b) {
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!SameBits(a[i], b[i])) return false;
    return true;
}
