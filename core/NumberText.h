#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/Extended.h"

// The one text form of numbers in every grid cell and edit box: general format with 15
// significant digits, the given decimal separator, "E" exponents without "+", "INF"/"NAN".
std::string NumberToText(Extended value, char decimalSeparator);

// Reads an optional sign, digits with at most one decimal separator (only the given one) and an
// optional exponent, blanks around it ignored. Anything else gives no value.
std::optional<Extended> TextToNumber(std::string_view text, char decimalSeparator);

// Key filter of every numeric edit box: digits, backspace, comma, minus and full stop pass
// unchanged; any other character comes back as the escape character (27), which means discard.
char NumericKeyFilter(char typed);
inline constexpr char DiscardedKey = 27;
