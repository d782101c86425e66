/*
 * Converts x87 80-bit extended values to text and back without losing a bit. ExtendedToExactText
 * writes the shortest decimal when reading it back gives the same ten bytes. Otherwise it writes a
 * "0x" hex form of the raw sign, exponent and significand. ExactTextToExtended reads either form.
 * For decimals it checks the syntax itself before strtold_l does the rounding.
 */
#include "core/ExactText.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace {

constexpr std::size_t ExtendedBytes = 10;

// The ten bytes of an extended value: bytes 0 to 7, little-endian, form the 64-bit significand
// with its explicit integer bit on top, and bytes 8 and 9 hold the sign and the 15-bit exponent.
struct Bits {
    std::uint64_t significand = 0;
    std::uint16_t signExponent = 0;
};

Bits BitsOf(Extended value) {
    unsigned char bytes[ExtendedBytes];
    // Only the ten value bytes are copied, so any padding of the type plays no part in any
    // conversion or comparison here.
    std::memcpy(bytes, &value, ExtendedBytes);
    Bits bits;
    for (int i = 7; i >= 0; --i) bits.significand = (bits.significand << 8) | bytes[i];
    bits.signExponent = static_cast<std::uint16_t>(bytes[8] | (bytes[9] << 8));
    return bits;
}

Extended FromBits(const Bits& bits) {
    unsigned char bytes[ExtendedBytes];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(bits.significand >> (8 * i));
    bytes[8] = static_cast<unsigned char>(bits.signExponent & 0xFF);
    bytes[9] = static_cast<unsigned char>(bits.signExponent >> 8);
    Extended value = 0;
    std::memcpy(&value, bytes, ExtendedBytes);
    return value;
}

bool SameBytes(Extended a, Extended b) {
    return std::memcmp(&a, &b, ExtendedBytes) == 0;
}

// Encodings the x87 unit accepts but never produces (unnormals, pseudo-denormals, pseudo-NaN and
// pseudo-infinity): their integer bit disagrees with the exponent. No decimal can give them back.
bool IsCanonical(const Bits& bits) {
    const bool integerBit = (bits.significand >> 63) != 0;
    const bool zeroExponent = (bits.signExponent & 0x7FFF) == 0;
    // An encoding is canonical when the integer bit is set exactly when the exponent is not zero.
    // For example, 1.0 has exponent 0x3FFF with bit 63 set. A zero exponent with bit 63 set is
    // refused, and so is exponent 0x7FFF with it clear.
    return integerBit != zeroExponent;
}

std::string HexForm(const Bits& bits) {
    static const char digits[] = "0123456789abcdef";
    std::string text = "0x";
    // Four hex digits of sign and exponent come first, then sixteen of the significand, so 1.0 is
    // written 0x3fff8000000000000000.
    for (int shift = 12; shift >= 0; shift -= 4) text += digits[(bits.signExponent >> shift) & 0xF];
    for (int shift = 60; shift >= 0; shift -= 4) text += digits[(bits.significand >> shift) & 0xF];
    return text;
}

std::optional<Extended> ReadHexForm(std::string_view digits) {
    // There must be exactly twenty digits after the prefix, as HexForm writes them: the first four
    // fill signExponent and the rest the significand, in either letter case.
    if (digits.size() != 20) return std::nullopt;
    Bits bits;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        const char c = digits[i];
        int nibble;
        if (c >= '0' && c <= '9') nibble = c - '0';
        else if (c >= 'a' && c <= 'f') nibble = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') nibble = c - 'A' + 10;
        else return std::nullopt;
        if (i < 4) bits.signExponent = static_cast<std::uint16_t>((bits.signExponent << 4) | nibble);
        else bits.significand = (bits.significand << 4) | static_cast<std::uint64_t>(nibble);
    }
    return FromBits(bits);
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // Only a is lowered, so b must be given in lower case.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
    return true;
}

// The decimal syntax is checked here so that strtold's extras (hex floats, leading blanks,
// "nan(...)") are refused; strtold then does the correctly rounded conversion.
bool IsDecimalSyntax(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    const std::string_view body = text.substr(i);
    // The special words may follow a sign and be in any case; "nan(...)" and other extras fail
    // because only the whole word matches.
    if (EqualsIgnoringCase(body, "inf") || EqualsIgnoringCase(body, "infinity") ||
        EqualsIgnoringCase(body, "nan"))
        return true;
    std::size_t mantissaDigits = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++mantissaDigits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++mantissaDigits;
    }
    // The mantissa needs at least one digit, before or after the point: "1." and ".5" pass, "."
    // and "e5" fail. An exponent needs a digit too, so "1e" fails.
    if (mantissaDigits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
        std::size_t exponentDigits = 0;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++exponentDigits;
        if (exponentDigits == 0) return false;
    }
    return i == text.size();
}

bool HasNonZeroDigit(std::string_view text) {
    for (char c : text) {
        // Only mantissa digits count, so "0e999" is a true zero, while "1e-99999" is a value lost
        // to underflow.
        if (c == 'e' || c == 'E') break;
        if (c >= '1' && c <= '9') return true;
    }
    return false;
}

std::optional<Extended> ReadDecimal(std::string_view text) {
    if (!IsDecimalSyntax(text)) return std::nullopt;
    // strtold_l with the C locale: the decimal point is a full stop whatever the user's locale.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    // strtold_l needs a terminated string, which a string_view does not promise.
    const std::string copy(text);
    char* end = nullptr;
    errno = 0;
    const Extended value = strtold_l(copy.c_str(), &end, cLocale);
    // The syntax is already checked, so this only catches strtold_l stopping early.
    if (end != copy.c_str() + copy.size()) return std::nullopt;
    if (errno == ERANGE) {
        // Subnormal results are exact enough to keep; overflow to infinity or underflow to zero
        // would store a value the text does not say.
        const bool lostEverything = value == 0 && HasNonZeroDigit(text);
        // An overflow comes back as infinity, which lies beyond max and so is refused; "inf" in
        // the text sets no ERANGE and is kept.
        const bool overflowed = value > std::numeric_limits<Extended>::max() ||
                                value < -std::numeric_limits<Extended>::max();
        if (lostEverything || overflowed) return std::nullopt;
    }
    return value;
}

}  // namespace

std::string ShortestText(Extended value) {
    char buffer[64];
    // to_chars with no format gives the shortest text that reads back to the same value.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string ExtendedToExactText(Extended value) {
    const Bits bits = BitsOf(value);
    if (IsCanonical(bits)) {
        const std::string decimal = ShortestText(value);
        // The decimal is read back through the same reader the input uses, and it is kept only
        // when all ten bytes match. Otherwise, and for non-canonical encodings, the hex form is
        // written.
        const auto back = ReadDecimal(decimal);
        if (back && SameBytes(*back, value)) return decimal;
    }
    return HexForm(bits);
}

bool IsDecimalText(std::string_view text) { return IsDecimalSyntax(text); }

std::optional<Extended> ExactTextToExtended(std::string_view text) {
    // A "0x" or "0X" prefix with something after it selects the hex form. Anything else, "0x"
    // alone included, goes to the decimal reader, which refuses "0x".
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        return ReadHexForm(text.substr(2));
    return ReadDecimal(text);
}
