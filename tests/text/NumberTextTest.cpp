/*
 * Pins down, bit for bit, how numbers become text and text becomes numbers with either decimal
 * separator. It also checks that texts in the program's own form survive a round trip, and what
 * NumericKeyFilter lets through while typing. Each table is a gtest parameter suite named by its
 * case names; PrintTo gives failures a readable name. TextToNumber cases compare bits with
 * SameBits, so signed zeros count as different.
 */
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "core/NumberText.h"
#include "tests/ExactBits.h"

namespace {

// Exactness is a matter of bits, not of a tolerance.
struct ToTextCase {
    const char* name;
    Extended value;
    char separator;
    const char* expected;
};

// gtest calls this to print a parameter in failure messages, showing the case name instead of raw
// bytes.
void PrintTo(const ToTextCase& c, std::ostream* os) { *os << c.name; }

class NumberToTextTest : public ::testing::TestWithParam<ToTextCase> {};

TEST_P(NumberToTextTest, GivesTheGeneralForm) {
    const ToTextCase& c = GetParam();
    EXPECT_EQ(NumberToText(c.value, c.separator), c.expected);
}

constexpr Extended Inf = std::numeric_limits<Extended>::infinity();

// Builds a 10-byte extended value with the significand in the low 8 bytes and zero sign and
// exponent bytes, a pattern no literal can produce.
Extended PseudoDenormal(std::uint64_t significand) {
    unsigned char bytes[10] = {};
    std::memcpy(bytes, &significand, 8);
    Extended value = 0;
    std::memcpy(&value, bytes, sizeof bytes);
    return value;
}

// The cases show fixed form for magnitudes from 0.0001 up to below 1e15 and scientific form
// outside that range, both with at most 15 significant digits and no trailing zeros. Rounding
// happens before the form is chosen, as RoundsUpIntoScientific and RoundsUpIntoFixed show.
// Negative zero prints as "0", and NaN of either sign as "NAN".
INSTANTIATE_TEST_SUITE_P(
    Cases, NumberToTextTest,
    ::testing::Values(
        ToTextCase{"SmallestFixed", 0.0001L, '.', "0.0001"},
        ToTextCase{"BelowFixedRange", 0.00009L, '.', "9E-5"},
        ToTextCase{"Integer", 100, '.', "100"},
        ToTextCase{"Negative", -2.5L, '.', "-2.5"},
        ToTextCase{"LeadingFractionZeros", 0.00012L, '.', "0.00012"},
        ToTextCase{"FiveEMinusFive", 0.00005L, '.', "5E-5"},
        ToTextCase{"SixteenDigitsRoundUp", 1234567890123456.0L, '.', "1.23456789012346E15"},
        // An exact tie at the sixteenth digit goes to the even neighbour: ...445 down, ...435 up.
        ToTextCase{"TieBelowStaysEven", 1234567890123445.0L, '.', "1.23456789012344E15"},
        ToTextCase{"TieAboveRoundsToEven", 1234567890123435.0L, '.', "1.23456789012344E15"},
        ToTextCase{"FractionTieStaysEven", 12345678901234.25L, '.', "12345678901234.2"},
        ToTextCase{"FractionTieRoundsToEven", 12345678901234.75L, '.', "12345678901234.8"},
        ToTextCase{"Zero", 0, '.', "0"},
        ToTextCase{"NegativeZero", -0.0L, '.', "0"},
        ToTextCase{"LargestFixed", 999999999999999.0L, '.', "999999999999999"},
        ToTextCase{"TenToFifteen", 1e15L, '.', "1E15"},
        ToTextCase{"RoundsUpIntoScientific", 999999999999999.6L, '.', "1E15"},
        ToTextCase{"RoundsUpIntoFixed", 0.0000999999999999999999L, '.', "0.0001"},
        ToTextCase{"DecimalOneTenth", 0.1L, '.', "0.1"},
        ToTextCase{"ThirdTruncated", 1.0L / 3, '.', "0.333333333333333"},
        ToTextCase{"TwoThirdsRounded", 2.0L / 3, '.', "0.666666666666667"},
        ToTextCase{"FifteenDigitsFixed", 12345678901234.5L, '.', "12345678901234.5"},
        ToTextCase{"SixteenthDigitDropped", 123456.7890123456789L, '.', "123456.789012346"},
        ToTextCase{"TrailingIntegerZeros", 120000, '.', "120000"},
        ToTextCase{"NegativeScientific", -1.25e20L, '.', "-1.25E20"},
        ToTextCase{"TinyExponent", 1.5e-300L, '.', "1.5E-300"},
        ToTextCase{"ExtendedOnlyExponent", 1e4000L, '.', "1E4000"},
        ToTextCase{"Largest", std::numeric_limits<Extended>::max(), '.', "1.18973149535723E4932"},
        ToTextCase{"SmallestSubnormal", std::numeric_limits<Extended>::denorm_min(), '.',
                   "3.64519953188247E-4951"},
        // Exponent 0 with the integer bit set: the x87 unit reads the significand times 2^-16445.
        ToTextCase{"PseudoDenormal", PseudoDenormal(0x8000801cf6fffe01ull), '.', "3.36215449008216E-4932"},
        ToTextCase{"Infinity", Inf, '.', "INF"},
        ToTextCase{"NegativeInfinity", -Inf, '.', "-INF"},
        ToTextCase{"NotANumber", std::numeric_limits<Extended>::quiet_NaN(), '.', "NAN"},
        ToTextCase{"NegativeNotANumber", -std::numeric_limits<Extended>::quiet_NaN(), '.', "NAN"},
        ToTextCase{"CommaFraction", -2.5L, ',', "-2,5"},
        ToTextCase{"CommaLeadingZeros", 0.00012L, ',', "0,00012"},
        ToTextCase{"CommaScientific", 1234567890123456.0L, ',', "1,23456789012346E15"},
        ToTextCase{"CommaInteger", 100, ',', "100"}),
    [](const auto& info) { return std::string(info.param.name); });

struct ToNumberCase {
    const char* name;
    const char* text;
    char separator;
    std::optional<Extended> expected;
};

void PrintTo(const ToNumberCase& c, std::ostream* os) { *os << c.name << " \"" << c.text << '"'; }

class TextToNumberTest : public ::testing::TestWithParam<ToNumberCase> {};

TEST_P(TextToNumberTest, ReadsOrRefuses) {
    const ToNumberCase& c = GetParam();
    const std::optional<Extended> got = TextToNumber(c.text, c.separator);
    // Checks that read and refused agree first, so a refused text is never dereferenced.
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (got) {
        // SameBits tells −0 from +0, which the NegativeZero case depends on. The cast to double is
        // only for the failure message.
        EXPECT_TRUE(SameBits(*got, *c.expected)) << static_cast<double>(*got);
    }
}

// Names nullopt so the Refused table reads as expected failures.
constexpr std::nullopt_t Fails = std::nullopt;

// Accepted: surrounding blanks and tabs, an optional sign, an e or E exponent with an optional
// sign, and digits on only one side of the separator. Values beyond double's range and underflow
// to zero are accepted too.
INSTANTIATE_TEST_SUITE_P(
    Accepted, TextToNumberTest,
    ::testing::Values(
        ToNumberCase{"Plain", "1.5", '.', 1.5L},
        ToNumberCase{"BlanksAround", " 1 ", '.', 1.0L},
        ToNumberCase{"TabsAround", "\t7\t", '.', 7.0L},
        ToNumberCase{"PlusSign", "+1", '.', 1.0L},
        ToNumberCase{"MinusWithExponent", "  -2.5e3 ", '.', -2500.0L},
        ToNumberCase{"LowerE", "1e5", '.', 100000.0L},
        ToNumberCase{"UpperEPlus", "1E+5", '.', 100000.0L},
        ToNumberCase{"NegativeExponent", "1E-5", '.', 1e-5L},
        ToNumberCase{"CorrectlyRoundedTenth", "0.1", '.', 0.1L},
        ToNumberCase{"CorrectlyRoundedDt", "0.0001", '.', 0.0001L},
        ToNumberCase{"ManyDigits", "123456789012345678901234567890", '.',
                     123456789012345678901234567890.0L},
        ToNumberCase{"NoIntegerDigits", ".5", '.', 0.5L},
        ToNumberCase{"NoFractionDigits", "5.", '.', 5.0L},
        ToNumberCase{"CommaSeparator", "0,5", ',', 0.5L},
        ToNumberCase{"CommaWithExponent", "-1,25E2", ',', -125.0L},
        ToNumberCase{"BeyondDouble", "1e4000", '.', 1e4000L},
        ToNumberCase{"UnderflowsToZero", "1e-5000", '.', 0.0L},
        ToNumberCase{"NegativeZero", "-0", '.', -0.0L}),
    [](const auto& info) { return std::string(info.param.name); });

// Refused: anything left after trimming that is not a single signed decimal in the given
// separator, words, hexadecimal, other exponent letters, and overflow past the extended range.
// Underflow, in contrast, reads as zero.
INSTANTIATE_TEST_SUITE_P(
    Refused, TextToNumberTest,
    ::testing::Values(
        ToNumberCase{"Empty", "", '.', Fails},
        ToNumberCase{"OnlyBlanks", "   ", '.', Fails},
        ToNumberCase{"FilteredExponent", "1-3", '.', Fails},
        ToNumberCase{"FullStopInCommaLocale", "0.5", ',', Fails},
        ToNumberCase{"CommaInFullStopLocale", "0,5", '.', Fails},
        ToNumberCase{"ExponentWithoutMantissa", "E5", '.', Fails},
        ToNumberCase{"TwoSeparators", "1..2", '.', Fails},
        ToNumberCase{"SeparatorsApart", "1.2.3", '.', Fails},
        ToNumberCase{"OnlySeparator", ".", '.', Fails},
        ToNumberCase{"OnlySign", "-", '.', Fails},
        ToNumberCase{"TwoSigns", "+-1", '.', Fails},
        ToNumberCase{"ExponentWithoutDigits", "1e", '.', Fails},
        ToNumberCase{"ExponentSignWithoutDigits", "1e+", '.', Fails},
        ToNumberCase{"FractionalExponent", "1e5.5", '.', Fails},
        ToNumberCase{"InnerBlank", "1 2", '.', Fails},
        ToNumberCase{"InfinityWord", "inf", '.', Fails},
        ToNumberCase{"NanWord", "NAN", '.', Fails},
        ToNumberCase{"Hexadecimal", "0x10", '.', Fails},
        ToNumberCase{"OtherExponentLetter", "1d5", '.', Fails},
        ToNumberCase{"Overflow", "1e5000", '.', Fails}),
    [](const auto& info) { return std::string(info.param.name); });

// The boxes show NumberToText of what TextToNumber read; for texts in the program's own form the
// text must come back unchanged.
class RoundTripTest : public ::testing::TestWithParam<const char*> {};

// A text in the program's own form must read and print back to the same characters, since the
// boxes show NumberToText of what was read.
TEST_P(RoundTripTest, TextComesBack) {
    const std::optional<Extended> value = TextToNumber(GetParam(), '.');
    ASSERT_TRUE(value);
    EXPECT_EQ(NumberToText(*value, '.'), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Typical, RoundTripTest,
                         ::testing::Values("0.0001", "9E-5", "100", "-2.5", "0.333333333333333",
                                           "1.23456789012346E15", "123456.789", "1E-300",
                                           "-7.25E100", "3.14159265358979", "0.212", "5"));

TEST(NumericKeyFilterTest, PassesOnlyDigitsBackspaceAndSeparatorsAndMinus) {
    for (int code = 0; code < 256; ++code) {
        const char typed = static_cast<char>(code);
        // Codes 8, 44, 45 and 46 are ASCII backspace, comma, minus and full stop. Every other
        // byte, including 'e', '+' and blank, becomes DiscardedKey.
        const bool passes = (code >= '0' && code <= '9') || code == 8 || code == 44 ||
                            code == 45 || code == 46;
        EXPECT_EQ(NumericKeyFilter(typed), passes ? typed : DiscardedKey) << "code " << code;
    }
}

TEST(NumericKeyFilterTest, TypingOneEMinusThreeLeavesATextThatIsRefused) {
    std::string box;
    // The filter drops the 'e', so the box holds "1-3", which TextToNumber refuses, like the
    // FilteredExponent case.
    for (char typed : std::string("1e-3")) {
        const char kept = NumericKeyFilter(typed);
        if (kept != DiscardedKey) box += kept;
    }
    EXPECT_EQ(box, "1-3");
    EXPECT_FALSE(TextToNumber(box, '.'));
}

}  // namespace
