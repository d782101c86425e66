#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "core/Extended.h"

// Whether a decimal is an 80-bit value correctly rounded, decided from the value's bits with
// integer arithmetic alone, so that a check of printed digits shares no code with the printing.
namespace exact_rounding {

// Little-endian 32-bit limbs.
using Big = std::vector<std::uint32_t>;

inline void MultiplySmall(Big& big, std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (auto& limb : big) {
        const std::uint64_t product = std::uint64_t{limb} * factor + carry;
        limb = static_cast<std::uint32_t>(product);
        carry = product >> 32;
    }
    if (carry != 0) big.push_back(static_cast<std::uint32_t>(carry));
}

inline void Multiply(Big& big, const Big& factor) {
    Big product(big.size() + factor.size(), 0);
    for (std::size_t i = 0; i < big.size(); ++i) {
        std::uint64_t carry = 0;
        for (std::size_t j = 0; j < factor.size(); ++j) {
            const std::uint64_t sum = std::uint64_t{big[i]} * factor[j] + product[i + j] + carry;
            product[i + j] = static_cast<std::uint32_t>(sum);
            carry = sum >> 32;
        }
        product[i + factor.size()] = static_cast<std::uint32_t>(carry);
    }
    while (product.size() > 1 && product.back() == 0) product.pop_back();
    big = std::move(product);
}

inline void ShiftLeft(Big& big, int bits) {
    big.insert(big.begin(), static_cast<std::size_t>(bits / 32), 0u);
    const int rest = bits % 32;
    if (rest == 0) return;
    std::uint32_t carry = 0;
    for (auto& limb : big) {
        const std::uint32_t next = limb >> (32 - rest);
        limb = (limb << rest) | carry;
        carry = next;
    }
    if (carry != 0) big.push_back(carry);
}

inline Big FromUnsigned(std::uint64_t value) {
    Big big{static_cast<std::uint32_t>(value), static_cast<std::uint32_t>(value >> 32)};
    while (big.size() > 1 && big.back() == 0) big.pop_back();
    return big;
}

inline int Compare(const Big& a, const Big& b) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    for (std::size_t i = a.size(); i-- > 0;)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return 0;
}

// 5^n by squaring: the exponents of the type reach some five thousand decimal places. Kept once
// made, so that a fuzz run stays quick.
inline const Big& PowerOfFive(int n) {
    static std::unordered_map<int, Big> made;
    if (const auto found = made.find(n); found != made.end()) return found->second;
    Big result{1}, square{5};
    for (int rest = n; rest > 0; rest >>= 1) {
        if (rest & 1) Multiply(result, square);
        if (rest > 1) Multiply(square, square);
    }
    return made.emplace(n, std::move(result)).first->second;
}

// Sign of (m × 2^e) − (p × 10^q).
inline int CompareWithDecimal(std::uint64_t m, int e, std::uint64_t p, int q) {
    Big left = FromUnsigned(m), right = FromUnsigned(p);
    int leftTwos = e, rightTwos = q;
    if (q >= 0)
        Multiply(right, PowerOfFive(q));
    else
        Multiply(left, PowerOfFive(-q));
    const int common = std::min(leftTwos, rightTwos);
    ShiftLeft(left, leftTwos - common);
    ShiftLeft(right, rightTwos - common);
    return Compare(left, right);
}

}  // namespace exact_rounding

// True when digits × 10^exponent (digits a whole number of exactly `count` significant digits) is
// |value| rounded to `count` significant digits, halves to the even neighbour. For canonical
// finite non-zero encodings, and pseudo-denormals read as the x87 unit reads them.
inline bool IsCorrectlyRounded(Extended value, std::uint64_t digits, int exponent, std::uint64_t lowestOfCount) {
    using namespace exact_rounding;
    unsigned char bytes[10];
    std::memcpy(bytes, &value, sizeof bytes);
    std::uint64_t significand = 0;
    for (int i = 7; i >= 0; --i) significand = (significand << 8) | bytes[i];
    const int exponentField = (bytes[8] | (bytes[9] << 8)) & 0x7FFF;
    // Twice the value, so that the midpoints below are whole multiples of a power of ten.
    const int twiceExponent = (exponentField == 0 ? 1 : exponentField) - 16383 - 63 + 1;

    // The neighbour below the smallest number of `count` digits is ten times finer.
    const int below = digits == lowestOfCount ? CompareWithDecimal(significand, twiceExponent, 20 * digits - 1, exponent - 1)
                                              : CompareWithDecimal(significand, twiceExponent, 2 * digits - 1, exponent);
    const int above = CompareWithDecimal(significand, twiceExponent, 2 * digits + 1, exponent);
    const bool even = digits % 2 == 0;
    return (below > 0 || (below == 0 && even)) && (above < 0 || (above == 0 && even));
}
