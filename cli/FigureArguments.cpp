#include "cli/FigureArguments.h"

#include <map>

#include <CLI/CLI.hpp>

#include "cli/ArgumentChecks.h"
#include "core/NumberText.h"

namespace {

const std::map<std::string, FigureShape> ShapeNames = {
    {"square", FigureShape::Square},   {"ring", FigureShape::Ring},     {"polyhedron", FigureShape::Polyhedron},
    {"lattice", FigureShape::Lattice}, {"random", FigureShape::Random},
};

bool AnyShape(const FigureOptions&) { return true; }
bool UsesRadius(const FigureOptions& o) { return o.UsesRadius(); }
bool IsLattice(const FigureOptions& o) { return o.shape == FigureShape::Lattice; }
bool IsRandomCloud(const FigureOptions& o) { return o.shape == FigureShape::Random; }

// A number option: where its value goes, and for which figures it means something.
struct NumberSetting {
    const char* name;
    const char* valueName;  // in the help: "--radius R"
    const char* help;
    void (*apply)(FigureOptions&, Extended);
    bool (*applies)(const FigureOptions&);
    const char* appliesTo;  // for the message when it does not
};

// --A comes before --A-odd and --A-even, which override it for their slots.
const NumberSetting NumberSettings[] = {
    {"--radius", "R", "radius of the ring, of the polyhedron's sphere or of the random cloud's ball (default 1)",
     [](FigureOptions& o, Extended v) { o.radius = v; }, UsesRadius, "the ring, the polyhedron and the random cloud"},
    {"--spacing", "S", "distance between neighbours in the lattice (default 0.5)",
     [](FigureOptions& o, Extended v) { o.spacing = v; }, IsLattice, "the lattice"},
    {"--min-distance", "D", "no two points of the random cloud closer than this (default radius/10)",
     [](FigureOptions& o, Extended v) { o.minDistance = v; }, IsRandomCloud, "the random cloud"},
    {"--A", "X", "A of every mivon (default 5)", [](FigureOptions& o, Extended v) { o.aOdd = o.aEven = v; }, AnyShape, ""},
    {"--A-odd", "X", "A of the mivons in odd slots instead", [](FigureOptions& o, Extended v) { o.aOdd = v; }, AnyShape, ""},
    {"--A-even", "X", "A of the mivons in even slots instead", [](FigureOptions& o, Extended v) { o.aEven = v; }, AnyShape,
     ""},
    {"--B", "X", "B of every mivon (default 1.5)", [](FigureOptions& o, Extended v) { o.b = v; }, AnyShape, ""},
    {"--spin", "W", "turn the figure rigidly at this angular speed about the axis parallel to z through its centre of "
     "mass; not with --speed",
     [](FigureOptions& o, Extended v) {
         o.motion = FigureMotion::Spin;
         o.angularSpeed = v;
     },
     AnyShape, ""},
    {"--speed", "V", "send every mivon off at this speed in a random direction, then remove the drift; not with --spin",
     [](FigureOptions& o, Extended v) {
         o.motion = FigureMotion::Random;
         o.speed = v;
     },
     AnyShape, ""},
    {"--dt", "X", "time differential (default 0.0001)", [](FigureOptions& o, Extended v) { o.dt = v; }, AnyShape, ""},
    {"--ann-distance", "X", "annihilation distance (default 0.01)", [](FigureOptions& o, Extended v) { o.annDistance = v; },
     AnyShape, ""},
};
constexpr int SpinSetting = 7;
constexpr int SpeedSetting = 8;

}  // namespace

FigureArguments::FigureArguments(CLI::App& command) {
    static_assert(std::size(NumberSettings) == NumberCount);
    command
        .add_option("--figure", figure_, "square (the easy square, the default), ring, polyhedron, lattice or random")
        ->option_text("SHAPE")
        ->check(CLI::IsMember(ShapeNames));
    countOption_ = command
                       .add_option("--count", count_,
                                   "number of mivons, 1 to 48; a polyhedron has 4, 6, 8, 12 or 20 "
                                   "(default 12, lattice 27, random 48)")
                       ->option_text("N")
                       ->transform(WholeNumber());
    seedOption_ = command.add_option("--seed", seed_, "seed of the random cloud and of --speed (default 1)")->option_text("S");
    for (int i = 0; i < NumberCount; ++i)
        numberOptions_[i] = command.add_option(NumberSettings[i].name, numberTexts_[i], NumberSettings[i].help)
                                ->option_text(NumberSettings[i].valueName);
    numberOptions_[SpinSetting]->excludes(numberOptions_[SpeedSetting]);
    annOption_ = command.add_option("--ann", ann_, "annihilation on or off (default off)")
                     ->option_text("on|off")
                     ->check(CLI::IsMember({"on", "off"}));
}

std::optional<std::string> FigureArguments::Read(FigureOptions& options) const {
    options = DefaultFigureOptions(ShapeNames.at(figure_));
    if (countOption_->count() > 0) options.count = count_;
    if (seedOption_->count() > 0) {
        const std::optional<std::uint64_t> seed = SeedFromText(seed_);
        if (!seed) return "'" + seed_ + "' is not a seed: " + SeedRange;
        options.seed = *seed;
    }
    if (annOption_->count() > 0) options.annOn = ann_ == "on";
    for (int i = 0; i < NumberCount; ++i) {
        if (numberOptions_[i]->count() == 0) continue;
        const std::optional<Extended> value = TextToNumber(numberTexts_[i], '.');
        if (!value) return "'" + numberTexts_[i] + "' is not a valid floating point value";
        NumberSettings[i].apply(options, *value);
    }
    for (int i = 0; i < NumberCount; ++i) {
        if (numberOptions_[i]->count() > 0 && !NumberSettings[i].applies(options))
            return std::string(NumberSettings[i].name) + " applies to " + NumberSettings[i].appliesTo + " only";
    }
    if (seedOption_->count() > 0 && !options.UsesSeed())
        return "--seed applies to the random cloud and to --speed only";
    return CheckFigureOptions(options);
}
