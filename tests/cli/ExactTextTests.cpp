/*
 * Checks the exact text form of extended values in both directions. Ordinary values are written in
 * their short decimal form, while the odd bit patterns built with FromPattern are written as 0x
 * followed by 20 lowercase hex digits. Reading must take every written form back to the same bits,
 * accept other spellings of a value, and refuse any text that is not wholly one number.
 */
#include <gtest/gtest.h>

#include <limits>

#include "CliHarness.h"
#include "core/ExactText.h"

using namespace clitest;
using Limits = std::numeric_limits<Extended>;

namespace {

struct TextCase {
    const char* name;
    Extended value;
    const char* text;  // the expected form
};

// Test names and failure reports show the case by its name.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class ExactTextForm : public ::testing::TestWithParam<TextCase> {};

}  // namespace

// SameBits is used rather than ==, because NaN never equals itself and -0 equals 0; the round trip
// must keep the exact bits.
TEST_P(ExactTextForm, WritesTheExpectedFormAndReadsBackTheSameBytes) {
    const std::string text = ExtendedToExactText(GetParam().value);
    EXPECT_EQ(text, GetParam().text);
    const auto back = ExactTextToExtended(text);
    ASSERT_TRUE(back.has_value()) << text;
    EXPECT_TRUE(SameBits(*back, GetParam().value)) << text;
}

// Each hex text is the two FromPattern arguments in lowercase, padded to 4 and 16 digits: 0x0000
// followed by 8000000000000000 for PseudoDenormal. These patterns have no decimal spelling that
// reads back to the same bits.
INSTANTIATE_TEST_SUITE_P(
    Values, ExactTextForm,
    ::testing::Values(TextCase{"Tenth", 0.1L, "0.1"}, TextCase{"Half", -2.5L, "-2.5"},
                      TextCase{"NegativeZero", -0.0L, "-0"}, TextCase{"Infinity", -Limits::infinity(), "-inf"},
                      TextCase{"QuietNan", FromPattern(0x7FFF, 0xC000000000000000ULL), "nan"},
                      TextCase{"SmallestSubnormal", Limits::denorm_min(), "4e-4951"},
                      TextCase{"NanPayload", FromPattern(0xFFFF, 0xC000000000000001ULL), "0xffffc000000000000001"},
                      TextCase{"SignallingNan", FromPattern(0x7FFF, 0x8000000000000005ULL), "0x7fff8000000000000005"},
                      TextCase{"PseudoDenormal", FromPattern(0x0000, 0x8000000000000000ULL), "0x00008000000000000000"},
                      TextCase{"Unnormal", FromPattern(0x4000, 0x0000000000000001ULL), "0x40000000000000000001"}),
    [](const auto& info) { return std::string(info.param.name); });

// Upper-case letters, a leading plus sign, a missing digit on either side of the point and a
// subnormal decimal are all read.
TEST(ExactTextRead, AcceptsOtherSpellingsOfTheSameValue) {
    const std::pair<const char*, Extended> cases[] = {
        {"1.5E-5", 1.5e-5L}, {"+3", 3}, {".5", 0.5L}, {"5.", 5}, {"INF", Limits::infinity()},
        {"0X3FFF8000000000000000", 1}, {"1e-4950", 1e-4950L},
    };
    for (const auto& [text, value] : cases) {
        const auto read = ExactTextToExtended(text);
        ASSERT_TRUE(read.has_value()) << text;
        EXPECT_TRUE(SameBits(*read, value)) << text;
    }
}

// Blanks on either side, commas, hex floats, short or non-hex patterns, NaN with a payload in
// parentheses, and decimals that overflow or underflow the range are all refused.
TEST(ExactTextRead, RefusesWhatIsNotExactlyANumber) {
    for (const char* text : {"", " 1", "1 ", "1.2.3", "0,5", "1e", "e5", "-", "0x1p3", "0x7fff", "0x7fffc00000000000007g",
                             "nan(12)", "1e5000", "-1e5000", "1e-5000", "12abc"})
        EXPECT_FALSE(ExactTextToExtended(text).has_value()) << '"' << text << '"';
}
