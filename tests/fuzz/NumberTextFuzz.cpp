// The one text form of numbers, with either separator: a printed number reads back, and prints
// again as the same text; a text that reads is a finite number and reads the same with the other
// separator put in its place.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "ExactRounding.h"
#include "FuzzCheck.h"
#include "core/NumberText.h"
#include "tests/ExactBits.h"

namespace {

constexpr int Digits = 15;
constexpr std::uint64_t LowestOfFifteen = 100000000000000;  // 10^14

// The significant digits and the decimal exponent of the first of them, read from a printed text.
struct Decimal {
    std::string digits;
    int exponent = 0;
};

Decimal Parse(std::string_view text, char separator) {
    if (!text.empty() && text.front() == '-') text.remove_prefix(1);
    const std::size_t e = text.find('E');
    const std::string_view mantissa = text.substr(0, e);
    int exponent = e == std::string_view::npos ? 0 : std::stoi(std::string(text.substr(e + 1)));
    const std::size_t point = mantissa.find(separator);
    const std::size_t integerDigits = point == std::string_view::npos ? mantissa.size() : point;
    Decimal decimal;
    for (char c : mantissa)
        if (c != separator) decimal.digits += c;
    const std::size_t first = decimal.digits.find_first_not_of('0');
    decimal.exponent = exponent + static_cast<int>(integerDigits) - 1 - static_cast<int>(first);
    decimal.digits.erase(0, first);
    return decimal;
}

// The general format of the listing: fixed notation for decimal exponents -4 to 14, otherwise
// d.dddEx with no "+", trailing zeros dropped.
std::string GeneralFormat(Decimal decimal, bool negative, char separator) {
    std::string digits = decimal.digits;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    const int exponent = decimal.exponent;
    std::string text = negative ? "-" : "";
    if (exponent >= -4 && exponent < 15) {
        if (exponent < 0) return text + "0" + separator + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
        const std::size_t integerDigits = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= integerDigits) return text + digits + std::string(integerDigits - digits.size(), '0');
        return text + digits.substr(0, integerDigits) + separator + digits.substr(integerDigits);
    }
    text += digits[0];
    if (digits.size() > 1) text += separator + digits.substr(1);
    return text + "E" + std::to_string(exponent);
}

void CheckPrinted(Extended value, char separator) {
    const std::string printed = NumberToText(value, separator);
    if (std::isnan(value)) return Require(printed == "NAN", "a NaN prints as NAN", printed);
    if (std::isinf(value)) return Require(printed == (value < 0 ? "-INF" : "INF"), "an infinity prints as INF", printed);
    const auto back = TextToNumber(printed, separator);
    Require(back.has_value(), "a printed number reads back", printed);
    Require(NumberToText(*back, separator) == printed, "a printed number reads back to itself", printed);
    if (value == 0) return Require(printed == "0", "zero prints as 0", printed);

    const Decimal decimal = Parse(printed, separator);
    Require(!decimal.digits.empty() && decimal.digits.size() <= Digits, "at most fifteen significant digits", printed);
    Require(printed == GeneralFormat(decimal, value < 0, separator), "the general format", printed);
    std::string fifteen = decimal.digits;
    fifteen.append(Digits - fifteen.size(), '0');
    // The exact value, not its read-back, which adds up to half an ulp of its own.
    Require(IsCorrectlyRounded(value, std::stoull(fifteen), decimal.exponent - (Digits - 1), LowestOfFifteen),
            "a printed number is its value rounded to fifteen digits, halves to even", printed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const char separator = (data[0] & 1) != 0 ? ',' : '.';
    const char other = separator == ',' ? '.' : ',';
    ++data, --size;

    if (size >= 10) {
        Extended value = 0;
        std::memcpy(&value, data, 10);
        CheckPrinted(value, separator);
    }

    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto read = TextToNumber(text, separator);
    if (!read) return 0;
    Require(std::isfinite(*read), "a text reads as a finite number", text);
    Require(text.find(other) == std::string::npos, "the other separator is refused", text);
    CheckPrinted(*read, separator);
    std::string swapped = text;
    for (char& c : swapped)
        if (c == separator) c = other;
    const auto readSwapped = TextToNumber(swapped, other);
    Require(readSwapped && SameBits(*readSwapped, *read), "the separator changes nothing but itself", text);
    return 0;
}
