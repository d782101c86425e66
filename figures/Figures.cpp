#include "figures/Figures.h"

#include <cmath>

namespace {

constexpr std::int32_t SpiralFigure = 1;
constexpr int SpiralPoints = 19;

// pi/3 as the program has always written it, not as sinl's own pi would give it.
constexpr Extended PiThird = 1.0471975511965977461L;

constexpr Extended SquareHalfSide = 0.212L;

using Point = FigurePoint;

// (w*P + Q) / (w + 1), coordinate by coordinate.
Point Weighted(const Point& p, const Point& q, Extended w) {
    return {(w * p.x + q.x) / (w + 1), (w * p.y + q.y) / (w + 1), (w * p.z + q.z) / (w + 1)};
}

// New point n from a, b, c, d: the reflection of d through the centroid of a, b, c.
struct Construction {
    int n, a, b, c, d;
};

constexpr Construction SpiralSteps[] = {
    {6, 1, 2, 5, 3},    {7, 1, 2, 6, 5},    {8, 2, 6, 7, 1},     {9, 2, 6, 8, 7},
    {10, 2, 8, 9, 6},   {11, 2, 8, 10, 9},  {12, 2, 10, 11, 8},  {13, 2, 10, 12, 11},
    {14, 10, 12, 13, 2}, {15, 10, 12, 14, 13}, {16, 10, 14, 15, 12}, {17, 10, 14, 16, 15},
    {18, 10, 16, 17, 14}, {19, 10, 16, 18, 17},
};

void BuildSpiral(SimState& sim) {
    const Extended h = sqrtl(1 - 0.5L * 0.5L);
    const Extended r = 0.5L / sinl(PiThird);
    const Extended s = sqrtl(h * h - 0.5L * 0.5L);
    // k is 1/2 only after the trip through double: the extended quotient is a hair off.
    const Extended k = static_cast<double>((h - r) / r);

    Point p[SpiralPoints + 1]{};
    p[1] = {0, 0, 0};
    p[2] = {1, 0, 0};
    p[3] = {0.5L, 0, h};
    p[4] = {0.5L, s, h - r};
    p[5] = {0.5L, -s, h - r};
    for (const Construction& step : SpiralSteps) {
        const Point m = Weighted(p[step.b], p[step.a], 1);
        const Point c = Weighted(p[step.c], m, k);
        const Point& d = p[step.d];
        p[step.n] = {2 * c.x - d.x, 2 * c.y - d.y, 2 * c.z - d.z};
    }
    for (int i = 1; i <= SpiralPoints; ++i) {
        sim.ViewX[i] = p[i].x;
        sim.ViewY[i] = p[i].y;
        sim.ViewZ[i] = p[i].z;
    }
}

void BuildEasySquare(SimState& sim) {
    const std::array<Point, 4> corners = EasySquareCorners();
    for (int slot = 1; slot <= 4; ++slot) {
        const Point& corner = corners[slot - 1];
        sim.ViewX[slot] = corner.x;
        sim.ViewY[slot] = corner.y;
        sim.ViewZ[slot] = corner.z;
        sim.Gravon[slot] = 1;
        sim.A[slot] = EasySquareA;
        sim.B[slot] = EasySquareB;
        sim.V[slot] = sim.U[slot] = sim.W[slot] = 0;
        sim.VNew[slot] = sim.UNew[slot] = sim.WNew[slot] = 0;
        sim.X[slot] = sim.XNew[slot] = corner.x;
        sim.Y[slot] = sim.YNew[slot] = corner.y;
        sim.Z[slot] = sim.ZNew[slot] = corner.z;
    }
}

}  // namespace

std::array<FigurePoint, 4> EasySquareCorners() {
    constexpr Extended a = SquareHalfSide;
    return {{{a, a, -a}, {a, a, a}, {-a, a, a}, {-a, a, -a}}};
}

void BuildFigure(SimState& sim, std::int32_t figureKind) {
    for (int i = 1; i <= MaxSlots; ++i) sim.ViewX[i] = sim.ViewY[i] = sim.ViewZ[i] = 0;
    if (!sim.SpiralMode) {
        BuildEasySquare(sim);
    } else if (figureKind == SpiralFigure) {
        BuildSpiral(sim);
    }
}
