#pragma once

#include <optional>
#include <string>
#include <vector>

#include "figures/FigureGenerator.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

// The figure options of `new`: --figure, --count, --radius, --spacing, --min-distance, --seed,
// --A, --A-odd, --A-even, --B, --spin, --speed, --dt, --ann-distance and --ann.
class FigureArguments {
public:
    // Adds the options to the command; they are read after it was parsed.
    explicit FigureArguments(CLI::App& command);

    // The generator's options from what was typed, or a one-line reason why they do not fit:
    // a number that cannot be read, an option the figure does not use, a count, radius or
    // spacing that makes no figure.
    std::optional<std::string> Read(FigureOptions& options) const;

private:
    std::string figure_ = "square";
    int count_ = 0;
    std::string seed_, ann_;
    std::vector<std::string> numberTexts_;      // one per number option, in the order of FigureNumberOptions
    std::vector<CLI::Option*> numberOptions_;
    CLI::Option* countOption_ = nullptr;
    CLI::Option* seedOption_ = nullptr;
    CLI::Option* annOption_ = nullptr;
};
