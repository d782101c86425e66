#pragma once

#include "core/Extended.h"

// Three extended components: a position, a velocity, a difference of two of them.
struct Vector3 {
    Extended x = 0, y = 0, z = 0;
};
