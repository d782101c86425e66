#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/Extended.h"

// A text form of an extended value that reads back to the same 10 bytes: the shortest decimal
// that does, or, for NaN payloads and encodings no decimal can produce, "0x" followed by the
// 80-bit pattern as 20 hex digits, most significant first (sign and exponent, then significand).
std::string ExtendedToExactText(Extended value);

// Reads either form back. Decimals: optional sign, digits with an optional full stop, optional
// exponent; also inf, infinity and nan in any case. Values beyond the range of the type (which
// would silently become infinity or zero) give no value.
std::optional<Extended> ExactTextToExtended(std::string_view text);

// Whether the text is a decimal in the form ExactTextToExtended reads, whatever its size: one it
// refuses is then beyond the range of the type.
bool IsDecimalText(std::string_view text);

// Shortest decimal that reads back to the same value (what a trajectory line holds).
std::string ShortestText(Extended value);
