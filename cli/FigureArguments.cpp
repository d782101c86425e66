/*
 * Adds the figure options to a CLI11 command and later turns what was typed into a FigureChoice
 * for ReadFigureChoice. The constructor binds each option to a member and keeps its Option
 * pointer. Read, called after parsing, asks each pointer how often its option was given, so only
 * typed options reach the choice and defaults are left to ReadFigureChoice. The number options
 * come from the FigureNumberOptions table and sit in two vectors in table order.
 */
#include "cli/FigureArguments.h"

#include <map>
#include <string_view>

#include <CLI/CLI.hpp>

#include "cli/ArgumentChecks.h"
#include "figures/FigureSettings.h"

namespace {

// Where a number option stands in the table of figure options.
int NumberOptionIndex(std::string_view name) {
    // Linear search by name; -1 when no entry has that name.
    const auto options = FigureNumberOptions();
    for (std::size_t i = 0; i < options.size(); ++i)
        if (name == options[i].name) return static_cast<int>(i);
    return -1;
}

}  // namespace

FigureArguments::FigureArguments(CLI::App& command) {
    const auto numbers = FigureNumberOptions();
    // Sized before the options bind to the texts: a vector that grew would move them.
    numberTexts_.resize(numbers.size());
    numberOptions_.resize(numbers.size());
    // Only the names in FigureShapeNames are accepted; figure_ keeps the typed name as text.
    std::map<std::string, FigureShape> shapes;
    for (const FigureShapeName& shape : FigureShapeNames) shapes.emplace(shape.name, shape.shape);
    command
        .add_option("--figure", figure_, "square (the easy square, the default), ring, polyhedron, lattice or random")
        ->option_text("SHAPE")
        ->check(CLI::IsMember(shapes));
    countOption_ = command
                       .add_option("--count", count_,
                                   "number of mivons, 1 to 48; a polyhedron has 4, 6, 8, 12 or 20 "
                                   "(default 12, lattice 27, random 48)")
                       ->option_text("N")
                       ->transform(WholeNumber());
    seedOption_ = command.add_option("--seed", seed_, "seed of the random cloud and of --speed (default 1)")->option_text("S");
    for (std::size_t i = 0; i < numbers.size(); ++i)
        numberOptions_[i] = command.add_option(std::string("--") + numbers[i].name, numberTexts_[i], numbers[i].help)
                                ->option_text(numbers[i].valueName);
    // --spin and --speed may not be given together.
    numberOptions_[NumberOptionIndex("spin")]->excludes(numberOptions_[NumberOptionIndex("speed")]);
    annOption_ = command.add_option("--ann", ann_, "annihilation on or off (default off)")
                     ->option_text("on|off")
                     ->check(CLI::IsMember({"on", "off"}));
}

std::optional<std::string> FigureArguments::Read(FigureOptions& options) const {
    FigureChoice choice;
    choice.shape = figure_;
    // The count travels as text, like the typed number options.
    if (countOption_->count() > 0) choice.count = std::to_string(count_);
    if (seedOption_->count() > 0) choice.seed = seed_;
    if (annOption_->count() > 0) choice.annOn = ann_ == "on";
    const auto numbers = FigureNumberOptions();
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        // Keyed by the table's name, e.g. "spin", with the text exactly as typed.
        if (numberOptions_[i]->count() > 0) choice.numbers.emplace(numbers[i].name, numberTexts_[i]);
    }
    return ReadFigureChoice(choice, options);
}
