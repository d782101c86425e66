#include "core/NumberText.h"

#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace {

constexpr int SignificantDigits = 15;

// Fixed notation is used for decimal exponents -4 .. 14 of the rounded value.
constexpr int LowestFixedExponent = -4;
constexpr int FirstScientificExponent = 15;

bool IsBlank(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The process locale may use a comma; the conversion must not care.
locale_t ClassicLocale() {
    static const locale_t classic = newlocale(LC_ALL_MASK, "C", locale_t{});
    return classic;
}

// A pseudo-denormal (exponent 0 with the integer bit set), which only a file can hold, is read by
// the x87 unit as the normal number with exponent 1; the formatting would take it for a subnormal.
Extended AsTheUnitReadsIt(Extended value) {
    unsigned char bytes[10];
    std::memcpy(bytes, &value, sizeof bytes);
    if (bytes[8] != 0 || (bytes[9] & 0x7F) != 0 || (bytes[7] & 0x80) == 0) return value;
    bytes[8] = 1;
    std::memcpy(&value, bytes, sizeof bytes);
    return value;
}

}  // namespace

std::string NumberToText(Extended value, char decimalSeparator) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    // Negative zero reads "0" like positive zero: a sign on nothing only confuses the listing.
    if (value == 0) return "0";

    // to_chars rounds the exact binary value correctly to 15 significant digits: "d.dddddddddddddde+XX".
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(AsTheUnitReadsIt(value)),
                                      std::chars_format::scientific, SignificantDigits - 1);
    const std::string_view sci(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const std::size_t ePos = sci.find('e');

    std::string digits;
    digits.reserve(SignificantDigits);
    for (char c : sci.substr(0, ePos))
        if (IsDigit(c)) digits.push_back(c);
    int exponent = 0;
    std::string_view expText = sci.substr(ePos + 1);
    if (!expText.empty() && expText.front() == '+') expText.remove_prefix(1);
    std::from_chars(expText.data(), expText.data() + expText.size(), exponent);

    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    std::string text;
    if (value < 0) text.push_back('-');

    if (exponent >= LowestFixedExponent && exponent < FirstScientificExponent) {
        if (exponent < 0) {
            text += '0';
            text += decimalSeparator;
            text.append(static_cast<std::size_t>(-exponent - 1), '0');
            text += digits;
        } else {
            const std::size_t integerDigits = static_cast<std::size_t>(exponent) + 1;
            if (digits.size() <= integerDigits) {
                text += digits;
                text.append(integerDigits - digits.size(), '0');
            } else {
                text.append(digits, 0, integerDigits);
                text += decimalSeparator;
                text.append(digits, integerDigits);
            }
        }
        return text;
    }

    text += digits[0];
    if (digits.size() > 1) {
        text += decimalSeparator;
        text.append(digits, 1);
    }
    text += 'E';
    text += std::to_string(exponent);
    return text;
}

std::optional<Extended> TextToNumber(std::string_view text, char decimalSeparator) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);

    // Checked here rather than left to strtold, which would also take "inf", hex and the like.
    std::string normal;
    normal.reserve(text.size());
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) normal.push_back(text[i++]);
    int mantissaDigits = 0;
    bool separatorSeen = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (IsDigit(c)) {
            ++mantissaDigits;
            normal.push_back(c);
        } else if (c == decimalSeparator && !separatorSeen) {
            separatorSeen = true;
            normal.push_back('.');
        } else {
            break;
        }
    }
    if (mantissaDigits == 0) return std::nullopt;

    if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        normal.push_back('e');
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) normal.push_back(text[i++]);
        int exponentDigits = 0;
        for (; i < text.size() && IsDigit(text[i]); ++i) {
            ++exponentDigits;
            normal.push_back(text[i]);
        }
        if (exponentDigits == 0) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;

    errno = 0;
    char* end = nullptr;
    const Extended value = strtold_l(normal.c_str(), &end, ClassicLocale());
    if (end != normal.c_str() + normal.size()) return std::nullopt;
    // Too large for the type: refuse rather than store an infinity the user never typed.
    // Too small is fine: the nearest value (a subnormal or zero) is what was meant.
    if (errno == ERANGE && std::isinf(value)) return std::nullopt;
    return value;
}

char NumericKeyFilter(char typed) {
    if (IsDigit(typed) || typed == 8 || typed == ',' || typed == '-' || typed == '.') return typed;
    return DiscardedKey;
}
