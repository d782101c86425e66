// The key filter of every numeric box, fed keystrokes: only digits, backspace, comma, minus and
// full stop pass, and whatever the box then holds either reads as a finite number or is refused.

#include <cmath>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "core/NumberText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const char separator = (data[0] & 1) != 0 ? ',' : '.';
    std::string box;
    for (std::size_t i = 1; i < size; ++i) {
        const char typed = static_cast<char>(data[i]);
        const bool passes = (typed >= '0' && typed <= '9') || typed == 8 || typed == ',' || typed == '-' || typed == '.';
        const char kept = NumericKeyFilter(typed);
        Require(kept == (passes ? typed : DiscardedKey), "a key passes unchanged or is discarded",
                "code " + std::to_string(static_cast<unsigned char>(typed)));
        if (kept == DiscardedKey) continue;
        if (kept == 8) {
            if (!box.empty()) box.pop_back();
        } else {
            box += kept;
        }
    }
    Require(box.find_first_not_of("0123456789,-.") == std::string::npos, "the box holds only what passed", box);
    if (const auto value = TextToNumber(box, separator)) {
        Require(std::isfinite(*value), "a typed number is finite", box);
        Require(TextToNumber(NumberToText(*value, separator), separator).has_value(), "its text reads again", box);
    }
    return 0;
}
