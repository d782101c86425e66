#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "core/Extended.h"
#include "figures/FigureGenerator.h"

// A figure as the batch tool's `new` takes it: the figure's name and its options by name. The
// batch tool and the Python module read figures through here, so that both accept and refuse the
// same figures with the same words.

struct FigureShapeName {
    const char* name;
    FigureShape shape;
};
inline constexpr FigureShapeName FigureShapeNames[] = {
    {"square", FigureShape::Square},   {"ring", FigureShape::Ring},     {"polyhedron", FigureShape::Polyhedron},
    {"lattice", FigureShape::Lattice}, {"random", FigureShape::Random},
};

// A number option of a figure: its name without the dashes ("radius", "A-odd"), the name of its
// value in the help ("--radius R"), its help line, where its value goes and for which figures it
// means something.
struct FigureNumberOption {
    const char* name;
    const char* valueName;
    const char* help;
    void (*apply)(FigureOptions&, Extended);
    bool (*applies)(const FigureOptions&);
    const char* appliesTo;  // for the message when it does not
};

// In the order they are applied: A comes before A-odd and A-even, which override it for their slots.
std::span<const FigureNumberOption> FigureNumberOptions();

// What was given; an option left unset keeps the figure's default.
struct FigureChoice {
    std::string shape = "square";
    std::optional<std::string> count;  // decimal digits, as typed
    std::optional<std::string> seed;   // decimal digits, as typed
    std::optional<bool> annOn;
    // By the number option's name: a text, read as the window's dt box reads it (with a full
    // stop), or a value already read.
    std::map<std::string, std::variant<std::string, Extended>, std::less<>> numbers;
};

// The generator's options, or a one-line reason why the choice makes no figure: an unknown
// figure or option, a number that cannot be read, an option the figure does not use, a count,
// radius or spacing that makes no figure.
std::optional<std::string> ReadFigureChoice(const FigureChoice& choice, FigureOptions& options);
