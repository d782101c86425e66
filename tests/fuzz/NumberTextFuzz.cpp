// The one text form of numbers, with either separator: a printed number reads back, and prints
// again as the same text; a text that reads is a finite number and reads the same with the other
// separator put in its place.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "core/NumberText.h"
#include "tests/ExactBits.h"

namespace {

void CheckPrinted(Extended value, char separator) {
    const std::string printed = NumberToText(value, separator);
    if (std::isnan(value)) return Require(printed == "NAN", "a NaN prints as NAN", printed);
    if (std::isinf(value)) return Require(printed == (value < 0 ? "-INF" : "INF"), "an infinity prints as INF", printed);
    const auto back = TextToNumber(printed, separator);
    Require(back.has_value(), "a printed number reads back", printed);
    Require(NumberToText(*back, separator) == printed, "a printed number reads back to itself", printed);
    // Fifteen significant digits: within half a unit of the fifteenth digit of a normal value.
    if (std::fabs(value) >= std::numeric_limits<Extended>::min())
        Require(std::fabs(*back - value) <= 5.0000001e-15L * std::fabs(value), "a printed number is near its value",
                printed);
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
