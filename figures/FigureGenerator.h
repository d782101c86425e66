#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Global.h"
#include "figures/Figures.h"

// Configurations made from a few numbers instead of 48 typed slots: the easy square, a ring, a
// regular polyhedron, a cubic lattice or a random cloud, with A, B, velocities and run settings.

enum class FigureShape { Square, Ring, Polyhedron, Lattice, Random };

// Rest; Spin: rigid rotation about the axis parallel to z through the centre of mass; Random:
// random directions at one speed, then the total momentum removed so that the cloud stays put.
enum class FigureMotion { Rest, Spin, Random };

struct FigureOptions {
    FigureShape shape = FigureShape::Square;
    int count = 4;                        // the polyhedron's count picks it: 4, 6, 8, 12 or 20
    Extended radius = 1;                  // ring, polyhedron, random
    Extended spacing = 0.5L;              // lattice
    std::optional<Extended> minDistance;  // random; none: radius / 10
    std::uint64_t seed = 1;               // random positions and random velocities
    Extended aOdd = EasySquareA;          // A of the odd slots and of the even ones: different
    Extended aEven = EasySquareA;         // values keep neighbouring slots from annihilating
    Extended b = EasySquareB;
    FigureMotion motion = FigureMotion::Rest;
    Extended angularSpeed = 0;            // Spin
    Extended speed = 0;                   // Random motion
    Extended dt = 0.0001L;
    Extended annDistance = 0.01L;
    bool annOn = false;

    // Which settings the shape uses; the others are ignored.
    bool UsesRadius() const;
    bool UsesSeed() const;
};

// Every default of a shape: count 4 for the square, 12 for the ring and the polyhedron (the
// icosahedron), 27 for the lattice, 48 for the random cloud.
FigureOptions DefaultFigureOptions(FigureShape shape);

// One line on what makes the options unusable; none when they make a figure.
std::optional<std::string> CheckFigureOptions(const FigureOptions& options);

struct FigureMivon {
    Extended a, b, x, y, z, v, u, w;
};

// The mivons of a figure in slot order, or in problem the one-line reason why there are none
// (the options' check, or a random cloud whose points do not fit at the minimum distance).
struct MadeFigure {
    std::vector<FigureMivon> mivons;
    std::string problem;
};
MadeFigure MakeFigure(const FigureOptions& options);

// Puts the figure into the state: slots 1..N hold it, the others are emptied and not live, dt and
// the annihilation settings come from the options, and every slot is synchronised as after a load.
// On a problem the state is left as it was and the reason comes back.
std::optional<std::string> GenerateFigure(SimState& sim, const FigureOptions& options);

// A seed as typed: digits only, a whole number from 0 to 2^64 - 1.
std::optional<std::uint64_t> SeedFromText(std::string_view text);
inline constexpr const char* SeedRange = "a whole number from 0 to 18446744073709551615";

// The figure's name for the window: "Ring of 12", "Icosahedron", "Random cloud of 48 (seed 1)".
std::string FigureTitle(const FigureOptions& options);
