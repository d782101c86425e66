/*
 * Turns a figure given as a name plus option texts into the generator's options, or gives a
 * one-line reason for refusing it. ReadFigureChoice checks the figure name and every option name
 * first. It then starts from the shape's defaults and reads count and seed as decimal digits. Next
 * it applies the number options through the NumberOptions table in table order, and only
 * afterwards checks that the shape uses each option given. CheckFigureOptions has the last word,
 * so counts, radii and spacings are judged exactly as the generator judges them.
 */
#include "figures/FigureSettings.h"

#include <charconv>

#include "core/NumberText.h"

namespace {

// Predicates for the table's applies field; each looks only at the shape, so it gives the same
// answer before and after values are applied.
bool AnyShape(const FigureOptions&) { return true; }
bool UsesRadius(const FigureOptions& o) { return o.UsesRadius(); }
bool IsLattice(const FigureOptions& o) { return o.shape == FigureShape::Lattice; }
bool IsRandomCloud(const FigureOptions& o) { return o.shape == FigureShape::Random; }

// Table order is the order of application at the loop below: A sets both A fields before A-odd and
// A-even overwrite theirs. So --A 5 --A-odd 3 gives the odd slots 3 and the even slots 5.
const FigureNumberOption NumberOptions[] = {
    {"radius", "R", "radius of the ring, of the polyhedron's sphere or of the random cloud's ball (default 1)",
     [](FigureOptions& o, Extended v) { o.radius = v; }, UsesRadius, "the ring, the polyhedron and the random cloud"},
    {"spacing", "S", "distance between neighbours in the lattice (default 0.5)",
     [](FigureOptions& o, Extended v) { o.spacing = v; }, IsLattice, "the lattice"},
    {"min-distance", "D", "no two points of the random cloud closer than this (default radius/10)",
     [](FigureOptions& o, Extended v) { o.minDistance = v; }, IsRandomCloud, "the random cloud"},
    {"A", "X", "A of every mivon (default 5)", [](FigureOptions& o, Extended v) { o.aOdd = o.aEven = v; }, AnyShape, ""},
    {"A-odd", "X", "A of the mivons in odd slots instead", [](FigureOptions& o, Extended v) { o.aOdd = v; }, AnyShape, ""},
    {"A-even", "X", "A of the mivons in even slots instead", [](FigureOptions& o, Extended v) { o.aEven = v; }, AnyShape,
     ""},
    {"B", "X", "B of every mivon (default 1.5)", [](FigureOptions& o, Extended v) { o.b = v; }, AnyShape, ""},
    {"spin", "W",
     "turn the figure rigidly at this angular speed about the axis parallel to z through its centre of mass; not "
     "with --speed",
     [](FigureOptions& o, Extended v) {
         o.motion = FigureMotion::Spin;
         o.angularSpeed = v;
     },
     AnyShape, ""},
    {"speed", "V", "send every mivon off at this speed in a random direction, then remove the drift; not with --spin",
     [](FigureOptions& o, Extended v) {
         o.motion = FigureMotion::Random;
         o.speed = v;
     },
     AnyShape, ""},
    {"dt", "X", "time differential (default 0.0001)", [](FigureOptions& o, Extended v) { o.dt = v; }, AnyShape, ""},
    {"ann-distance", "X", "annihilation distance (default 0.01)", [](FigureOptions& o, Extended v) { o.annDistance = v; },
     AnyShape, ""},
};

std::optional<FigureShape> ShapeNamed(std::string_view name) {
    for (const FigureShapeName& shape : FigureShapeNames)
        if (name == shape.name) return shape.shape;
    return std::nullopt;
}

// A value already read passes straight through; a text is read with a full stop as the decimal
// point, and problem is set only when that reading fails.
std::optional<Extended> NumberOf(const std::variant<std::string, Extended>& given, std::string& problem) {
    if (const auto* value = std::get_if<Extended>(&given)) return *value;
    const std::string& text = std::get<std::string>(given);
    const std::optional<Extended> value = TextToNumber(text, '.');
    if (!value) problem = "'" + text + "' is not a valid floating point value";
    return value;
}

}  // namespace

std::span<const FigureNumberOption> FigureNumberOptions() { return NumberOptions; }

std::optional<std::string> ReadFigureChoice(const FigureChoice& choice, FigureOptions& options) {
    const std::optional<FigureShape> shape = ShapeNamed(choice.shape);
    if (!shape) return "'" + choice.shape + "' is not a figure: square, ring, polyhedron, lattice or random";
    for (const auto& [name, given] : choice.numbers) {
        bool known = false;
        // Every name is checked before the defaults are loaded, so an unknown option is refused
        // whatever the shape.
        for (const FigureNumberOption& option : NumberOptions) known = known || name == option.name;
        if (!known) return "no figure has an option " + name;
    }
    if (choice.numbers.contains("spin") && choice.numbers.contains("speed")) return "--spin excludes --speed";

    // From here on options is overwritten, and it stays partly filled if a later step returns a
    // reason.
    options = DefaultFigureOptions(*shape);
    if (choice.count) {
        const std::string& text = *choice.count;
        int count = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
        // from_chars accepts a leading minus sign and stops quietly at trailing letters, so the
        // digit test is what refuses "-3" and "12a". The error test refuses values too large for
        // int, such as "99999999999".
        if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || error != std::errc{})
            return "--count: expected a whole number, not '" + text + "'";
        options.count = count;
    }
    if (choice.seed) {
        const std::optional<std::uint64_t> seed = SeedFromText(*choice.seed);
        if (!seed) return "'" + *choice.seed + "' is not a seed: " + SeedRange;
        options.seed = *seed;
    }
    if (choice.annOn) options.annOn = *choice.annOn;
    for (const FigureNumberOption& option : NumberOptions) {
        const auto given = choice.numbers.find(option.name);
        if (given == choice.numbers.end()) continue;
        std::string problem;
        const std::optional<Extended> value = NumberOf(given->second, problem);
        if (!value) return problem;
        option.apply(options, *value);
    }
    // Use is judged on the finished options, but the predicates depend only on the shape, so
    // --spacing with a ring is refused here even though its value was already stored.
    for (const FigureNumberOption& option : NumberOptions) {
        if (choice.numbers.contains(option.name) && !option.applies(options))
            return "--" + std::string(option.name) + " applies to " + option.appliesTo + " only";
    }
    // UsesSeed is true for the random shape or for random motion, so a seed given with --speed on
    // a ring passes.
    if (choice.seed && !options.UsesSeed()) return "--seed applies to the random cloud and to --speed only";
    return CheckFigureOptions(options);
}
