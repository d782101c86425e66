#pragma once

#include <cstdint>
#include <limits>

// Every real quantity of the program: the x87 80-bit double-extended type.
// Files hold its 10 raw bytes, so nothing narrower will do.
using Extended = long double;

static_assert(std::numeric_limits<Extended>::digits == 64 &&
                  std::numeric_limits<Extended>::max_exponent == 16384,
              "Extended must be the x87 80-bit double-extended type");

// A Boolean as stored in a configuration file: 0 is false, any other byte is true.
// A byte read from a file is kept as it is until something sets that flag.
using FlagByte = std::uint8_t;
