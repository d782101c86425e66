#pragma once

#include <CLI/CLI.hpp>

// Counts are decimal digits only: "1.5", "0x10" or " 5" are mistakes, not numbers to guess at, and
// leading zeros change nothing ("010" is ten). The text is left as plain decimal digits, so the
// check goes on an option as a transform (which may change the text), not as a check.
// A mistake reads "expected a whole number from LOWEST to HIGHEST, not 'TEXT'".
CLI::Validator WholeNumber(long long lowest, long long highest);
// The same without a range, for counts whose range is checked with the rest of their options.
CLI::Validator WholeNumber();

// A file name may not be empty.
CLI::Validator NonEmptyName();
