#include "cli/ArgumentChecks.h"

#include <charconv>
#include <climits>
#include <string>

namespace {

// Leaves the text as the decimal digits of its value, without leading zeros, so that the option
// library's own reading, which takes a leading 0 for octal, reads it as decimal: 010 is ten.
CLI::Validator DigitsWithin(long long lowest, long long highest, const std::string& expected) {
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            long long value = 0;
            const bool digitsOnly = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
            if (!digitsOnly || error != std::errc{} || value < lowest || value > highest)
                return expected + ", not '" + text + "'";
            text = std::to_string(value);
            return {};
        },
        "");
}

}  // namespace

CLI::Validator WholeNumber(long long lowest, long long highest) {
    return DigitsWithin(lowest, highest,
                        "expected a whole number from " + std::to_string(lowest) + " to " + std::to_string(highest));
}

CLI::Validator WholeNumber() {
    return DigitsWithin(0, LLONG_MAX, "expected a whole number");
}

CLI::Validator NonEmptyName() {
    return CLI::Validator(
        [](std::string& text) { return text.empty() ? std::string("expected a file name, not an empty text") : std::string(); },
        "");
}
