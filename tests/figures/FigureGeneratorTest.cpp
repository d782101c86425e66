/*
 * Tests the figure generator: MakeFigure turns FigureOptions into a list of FigureMivon positions
 * and velocities, and GenerateFigure writes that list into a SimState or returns a reason for
 * refusing. CheckFigureOptions validates options, and DefaultFigureOptions and FigureTitle supply
 * defaults and display names. The parameterised suites check each shape's geometry, point order
 * and seeded reproducibility through pinned state hashes. Further suites cover velocities after
 * momentum removal or spin, how slots and working copies are filled, refusals that leave the state
 * as it was, and that every default figure survives a thousand steps under every law.
 */
#include <cmath>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "core/Global.h"
#include "core/RunLoop.h"
#include "figures/FigureGenerator.h"
#include "figures/Figures.h"
#include "tests/ExactBits.h"
#include "tests/core/EngineTestSupport.h"

namespace {

// Pi to the precision of Extended, used for the ring's expected chord 2r·sin(π/n).
constexpr Extended Pi = 3.14159265358979323846264338327950288L;

// Starts from the shape's defaults and changes only the count, so every other field keeps its
// default value.
FigureOptions Options(FigureShape shape, int count) {
    FigureOptions options = DefaultFigureOptions(shape);
    options.count = count;
    return options;
}

// This and the other With helpers take options by value and return the altered copy, so they nest,
// as in WithMinDistance(WithRadius(...)).
FigureOptions WithRadius(FigureOptions options, Extended radius) {
    options.radius = radius;
    return options;
}

FigureOptions WithSpacing(FigureOptions options, Extended spacing) {
    options.spacing = spacing;
    return options;
}

FigureOptions WithMinDistance(FigureOptions options, Extended distance) {
    options.minDistance = distance;
    return options;
}

Extended Length(Extended x, Extended y, Extended z) { return sqrtl(x * x + y * y + z * z); }

Extended PairDistance(const FigureMivon& a, const FigureMivon& b) { return Length(a.x - b.x, a.y - b.y, a.z - b.z); }

// Compares every pair, starting from INFINITY, so fewer than two mivons returns INFINITY; callers
// check only when the count is above one.
Extended SmallestPairDistance(const std::vector<FigureMivon>& mivons) {
    Extended smallest = INFINITY;
    for (std::size_t i = 0; i < mivons.size(); ++i)
        for (std::size_t j = i + 1; j < mivons.size(); ++j)
            smallest = fminl(smallest, PairDistance(mivons[i], mivons[j]));
    return smallest;
}

struct Centre {
    Extended x, y, z;
};

// Divides by the size, so an empty list would give NaN; every caller passes at least one mivon.
Centre MeanPosition(const std::vector<FigureMivon>& mivons) {
    Centre c{0, 0, 0};
    for (const FigureMivon& m : mivons) c = {c.x + m.x, c.y + m.y, c.z + m.z};
    const Extended n = static_cast<Extended>(mivons.size());
    return {c.x / n, c.y / n, c.z / n};
}

// ---------------------------------------------------------------------------------------------
// The geometry of every shape.

struct ShapeCase {
    const char* name;
    FigureOptions options;
    // The number of mivons the figure must hold, compared with the size of the made list.
    int count;
    Extended radius;       // onSphere: every point lies at this distance from the origin; else within it
    // Chooses between the exact radius check and the upper-bound check on each point's distance
    // from the origin.
    bool onSphere;
    Extended smallest;     // exactSmallest: the smallest pair distance; else a lower bound for it
    bool exactSmallest;
    bool centred;          // the centre of mass is the origin
};

void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

// The parameter carries both the options and every expectation, so one test body covers all
// shapes.
class Shapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(Shapes, CountRadiusSpacingAndCentre) {
    const ShapeCase& c = GetParam();
    const MadeFigure made = MakeFigure(c.options);
    ASSERT_EQ(made.problem, "");
    ASSERT_EQ(static_cast<int>(made.mivons.size()), c.count);
    // The tolerance scales with the radius; for LatticeOne the radius is 0, so the tolerance is 0
    // and the single point must sit exactly at the origin.
    const Extended tolerance = 1e-17L * c.radius;
    for (const FigureMivon& m : made.mivons) {
        const Extended r = Length(m.x, m.y, m.z);
        if (c.onSphere) {
            EXPECT_NEAR(r, c.radius, tolerance);
        } else {
            EXPECT_LE(r, c.radius + tolerance);
        }
    }
    // With one mivon there is no pair, and SmallestPairDistance would return INFINITY.
    if (c.count > 1) {
        const Extended smallest = SmallestPairDistance(made.mivons);
        if (c.exactSmallest) {
            EXPECT_NEAR(smallest, c.smallest, 1e-17L * c.smallest);
        } else {
            EXPECT_GE(smallest, c.smallest);
        }
    }
    // A centred figure's mean position must lie within the same radius-scaled tolerance of the
    // origin.
    if (c.centred) {
        const Centre centre = MeanPosition(made.mivons);
        EXPECT_LE(Length(centre.x, centre.y, centre.z), 1e-17L * c.radius);
    }
}

const Extended Sqrt3 = sqrtl(3.0L);
const Extended Sqrt5 = sqrtl(5.0L);

// Expected edges follow from the radius r: ring 2r·sin(π/n), so twelve at r=1 gives about 0.518;
// tetrahedron r·√(8/3); octahedron r·√2; cube 2r/√3, so 3/√3 at r=1.5; icosahedron 4r/√(10+2√5);
// dodecahedron r(√5−1)/√3. LatticeCube spans ±0.5 with corners at 0.5·√3. LatticeCross is the
// origin plus its six neighbours at spacing 2. RingOfOne is not centred because its one point sits
// at (2,0,0). For Random cases, smallest is only the required minimum distance.
INSTANTIATE_TEST_SUITE_P(
    Figures, Shapes,
    ::testing::Values(
        ShapeCase{"RingOfTwelve", Options(FigureShape::Ring, 12), 12, 1, true, 2 * sinl(Pi / 12), true, true},
        ShapeCase{"RingOfOne", WithRadius(Options(FigureShape::Ring, 1), 2), 1, 2, true, 0, true, false},
        ShapeCase{"RingOfTwo", WithRadius(Options(FigureShape::Ring, 2), 0.25L), 2, 0.25L, true, 0.5L, true, true},
        ShapeCase{"RingOfFortyEight", WithRadius(Options(FigureShape::Ring, 48), 3), 48, 3, true, 6 * sinl(Pi / 48),
                  true, true},
        ShapeCase{"Tetrahedron", WithRadius(Options(FigureShape::Polyhedron, 4), 1.5L), 4, 1.5L, true,
                  1.5L * sqrtl(8.0L / 3), true, true},
        ShapeCase{"Octahedron", WithRadius(Options(FigureShape::Polyhedron, 6), 1.5L), 6, 1.5L, true,
                  1.5L * sqrtl(2.0L), true, true},
        ShapeCase{"Cube", WithRadius(Options(FigureShape::Polyhedron, 8), 1.5L), 8, 1.5L, true, 3 / Sqrt3, true, true},
        ShapeCase{"Icosahedron", Options(FigureShape::Polyhedron, 12), 12, 1, true, 4 / sqrtl(10 + 2 * Sqrt5), true,
                  true},
        ShapeCase{"Dodecahedron", WithRadius(Options(FigureShape::Polyhedron, 20), 0.5L), 20, 0.5L, true,
                  0.5L * (Sqrt5 - 1) / Sqrt3, true, true},
        ShapeCase{"LatticeCube", Options(FigureShape::Lattice, 27), 27, 0.5L * Sqrt3, false, 0.5L, true, true},
        ShapeCase{"LatticeCross", WithSpacing(Options(FigureShape::Lattice, 7), 2), 7, 2, false, 2, true, true},
        ShapeCase{"LatticeFull", Options(FigureShape::Lattice, 48), 48, 0.5L * Sqrt5, false, 0.5L, true, false},
        ShapeCase{"LatticeOne", Options(FigureShape::Lattice, 1), 1, 0, true, 0, true, true},
        ShapeCase{"RandomDefault", Options(FigureShape::Random, 48), 48, 1, false, 0.1L, false, false},
        ShapeCase{"RandomSparse", WithMinDistance(WithRadius(Options(FigureShape::Random, 20), 2), 0.7L), 20, 2,
                  false, 0.7L, false, false},
        ShapeCase{"RandomNoMinimum", WithMinDistance(Options(FigureShape::Random, 48), 0), 48, 1, false, 0, false,
                  false},
        ShapeCase{"Square", DefaultFigureOptions(FigureShape::Square), 4, 0.212L * Sqrt3, true, 0.424L, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The vertex count with its expected number of edges and the number of edges at each vertex; these
// satisfy count·degree = 2·edges, as in 8·3 = 2·12 for the cube.
struct PolyhedronCase {
    int count;
    int edges;
    int degree;
};

class PolyhedronEdges : public ::testing::TestWithParam<PolyhedronCase> {};

// Every vertex meets the same number of edges of one length, and no other pair is that close.
TEST_P(PolyhedronEdges, AllEdgesEqual) {
    const PolyhedronCase& c = GetParam();
    const MadeFigure made = MakeFigure(WithRadius(Options(FigureShape::Polyhedron, c.count), 2));
    ASSERT_EQ(static_cast<int>(made.mivons.size()), c.count);
    // The shortest pair distance is taken as the edge length.
    const Extended edge = SmallestPairDistance(made.mivons);
    int edges = 0;
    Extended longest = 0;
    std::vector<int> degree(made.mivons.size(), 0);
    for (std::size_t i = 0; i < made.mivons.size(); ++i) {
        for (std::size_t j = i + 1; j < made.mivons.size(); ++j) {
            const Extended d = PairDistance(made.mivons[i], made.mivons[j]);
            // Pairs more than 1% longer than the edge are not edges; in each of these solids the
            // next distance is far beyond that margin.
            if (d > edge * 1.01L) continue;
            ++edges, ++degree[i], ++degree[j];
            longest = fmaxl(longest, d);
        }
    }
    EXPECT_EQ(edges, c.edges);
    // All accepted pairs must equal the shortest one to a relative 1e-17, not merely lie within
    // the 1% window.
    EXPECT_LT(longest - edge, 1e-17L * edge);
    for (std::size_t i = 0; i < degree.size(); ++i) EXPECT_EQ(degree[i], c.degree) << "vertex " << i + 1;
}

INSTANTIATE_TEST_SUITE_P(Solids, PolyhedronEdges,
                         ::testing::Values(PolyhedronCase{4, 6, 3}, PolyhedronCase{6, 12, 4}, PolyhedronCase{8, 12, 3},
                                           PolyhedronCase{12, 30, 5}, PolyhedronCase{20, 30, 3}),
                         [](const auto& info) { return "Vertices" + std::to_string(info.param.count); });

// Point k lies at angle 2πk/n from +x, so with eight points the even indices are the quarter turns
// and the odd ones the diagonals.
TEST(FigureOrder, RingStartsOnThePlusXAxisAndTurnsCounterclockwise) {
    const MadeFigure made = MakeFigure(WithRadius(Options(FigureShape::Ring, 8), 2.5L));
    ASSERT_EQ(made.mivons.size(), 8u);
    // The quarter turns are exact, zeros positive.
    const Centre quarters[4] = {{2.5L, 0, 0}, {0, 2.5L, 0}, {-2.5L, 0, 0}, {0, -2.5L, 0}};
    for (int q = 0; q < 4; ++q) {
        EXPECT_TRUE(SameBits(made.mivons[2 * q].x, quarters[q].x)) << q;
        EXPECT_TRUE(SameBits(made.mivons[2 * q].y, quarters[q].y)) << q;
    }
    // The eighths lie on the diagonals, mirror images of one another.
    const FigureMivon& first = made.mivons[1];
    EXPECT_TRUE(SameBits(first.x, first.y));
    // 2.5·cos 45° is about 1.768, so this rules out a point stuck on an axis.
    EXPECT_GT(first.x, 1.76L);
    EXPECT_TRUE(SameBits(made.mivons[3].x, -first.x) && SameBits(made.mivons[3].y, first.y));
    EXPECT_TRUE(SameBits(made.mivons[5].x, -first.x) && SameBits(made.mivons[5].y, -first.y));
    EXPECT_TRUE(SameBits(made.mivons[7].x, first.x) && SameBits(made.mivons[7].y, -first.y));
    // Every ring lies in the z = 0 plane.
    for (const FigureMivon& m : made.mivons) EXPECT_TRUE(SameBits(m.z, 0.0L));
}

// Points are ordered by distance from the origin, ties broken by x, then y, then z ascending.
TEST(FigureOrder, LatticeByDistanceThenXYZ) {
    const MadeFigure made = MakeFigure(WithSpacing(Options(FigureShape::Lattice, 9), 3));
    // The origin comes first, then the six points at distance 3 sorted by (x,y,z), from (−3,0,0)
    // to (3,0,0), then the first two at 3√2: (−3,−3,0) before (−3,0,−3).
    const Centre expected[9] = {{0, 0, 0},  {-3, 0, 0}, {0, -3, 0}, {0, 0, -3}, {0, 0, 3},
                                {0, 3, 0},  {3, 0, 0},  {-3, -3, 0}, {-3, 0, -3}};
    ASSERT_EQ(made.mivons.size(), 9u);
    for (int i = 0; i < 9; ++i) {
        EXPECT_TRUE(SameBits(made.mivons[i].x, expected[i].x)) << i;
        EXPECT_TRUE(SameBits(made.mivons[i].y, expected[i].y)) << i;
        EXPECT_TRUE(SameBits(made.mivons[i].z, expected[i].z)) << i;
    }
}

// The Square shape must reproduce EasySquareCorners and the EasySquareA/B values bit for bit.
TEST(FigureOrder, SquareIsTheEasySquare) {
    const MadeFigure made = MakeFigure(DefaultFigureOptions(FigureShape::Square));
    const auto corners = EasySquareCorners();
    ASSERT_EQ(made.mivons.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(SameBits(made.mivons[i].x, corners[i].x));
        EXPECT_TRUE(SameBits(made.mivons[i].y, corners[i].y));
        EXPECT_TRUE(SameBits(made.mivons[i].z, corners[i].z));
        EXPECT_TRUE(SameBits(made.mivons[i].a, EasySquareA));
        EXPECT_TRUE(SameBits(made.mivons[i].b, EasySquareB));
    }
}

// ---------------------------------------------------------------------------------------------
// Seeds: the same bytes on every machine.

struct PinnedCase {
    const char* name;
    FigureOptions options;
    // The expected StateHash of the state after generation; any change in random draws, order or
    // arithmetic changes it.
    std::uint64_t hash;
};

void PrintTo(const PinnedCase& c, std::ostream* os) { *os << c.name; }

class PinnedBytes : public ::testing::TestWithParam<PinnedCase> {};

// GenerateFigure returns an empty optional on success, hence ASSERT_FALSE.
TEST_P(PinnedBytes, SeedGivesTheSameBytes) {
    auto sim = std::make_unique<SimState>();
    ASSERT_FALSE(GenerateFigure(*sim, GetParam().options));
    // The actual hash is printed in hex, the same form as the pinned table.
    EXPECT_EQ(StateHash(*sim), GetParam().hash) << std::hex << StateHash(*sim);
}

FigureOptions RandomCloud(std::uint64_t seed) {
    FigureOptions options = DefaultFigureOptions(FigureShape::Random);
    options.seed = seed;
    return options;
}

// Starts from the shape's defaults with random motion at the given speed, so the pinned hashes
// also cover velocities.
FigureOptions RandomlyMoving(FigureShape shape, Extended speed) {
    FigureOptions options = DefaultFigureOptions(shape);
    options.motion = FigureMotion::Random;
    options.speed = speed;
    return options;
}

INSTANTIATE_TEST_SUITE_P(Seeds, PinnedBytes,
                         ::testing::Values(PinnedCase{"CloudSeedOne", RandomCloud(1), 0x5f1b67847073c05full},
                                           PinnedCase{"CloudSeedTwo", RandomCloud(2), 0x8d11c4e2c6b722bdull},
                                           PinnedCase{"LatticeMovingSeedOne", RandomlyMoving(FigureShape::Lattice, 0.25L),
                                                      0xa7f1d14c649fdf79ull},
                                           PinnedCase{"CloudMovingSeedOne",
                                                      RandomlyMoving(FigureShape::Random, 3), 0x828ac618d44ba30full}),
                         [](const auto& info) { return std::string(info.param.name); });

// The same seed must give identical positions; a different seed must at least move the first
// point's x.
TEST(Seeds, TheSeedDecidesAndOtherSeedsDiffer) {
    const MadeFigure first = MakeFigure(RandomCloud(7));
    const MadeFigure again = MakeFigure(RandomCloud(7));
    const MadeFigure other = MakeFigure(RandomCloud(8));
    ASSERT_EQ(first.mivons.size(), 48u);
    ASSERT_EQ(other.mivons.size(), 48u);
    for (std::size_t i = 0; i < 48; ++i) {
        EXPECT_TRUE(SameBits(first.mivons[i].x, again.mivons[i].x));
        EXPECT_TRUE(SameBits(first.mivons[i].z, again.mivons[i].z));
    }
    EXPECT_FALSE(SameBits(first.mivons[0].x, other.mivons[0].x));
}

// ---------------------------------------------------------------------------------------------
// Velocities.

struct MotionCase {
    const char* name;
    FigureShape shape;
    int count;
};

void PrintTo(const MotionCase& c, std::ostream* os) { *os << c.name; }

class Motion : public ::testing::TestWithParam<MotionCase> {};

// With random motion at speed 2, the summed velocity must vanish to within 1e-16 per mivon.
TEST_P(Motion, RandomDirectionsWithTheMomentumRemoved) {
    FigureOptions options = Options(GetParam().shape, GetParam().count);
    options.motion = FigureMotion::Random;
    options.speed = 2;
    const MadeFigure made = MakeFigure(options);
    ASSERT_EQ(static_cast<int>(made.mivons.size()), GetParam().count);
    Extended sv = 0, su = 0, sw = 0, speeds = 0;
    for (const FigureMivon& m : made.mivons) {
        sv += m.v, su += m.u, sw += m.w;
        speeds += Length(m.v, m.u, m.w);
    }
    EXPECT_LT(Length(sv, su, sw), 1e-16L * GetParam().count);
    // A single mivon has its whole velocity removed as drift, so the mean-speed check is skipped.
    if (GetParam().count > 1) {
        // The removed drift is small beside the speed: the mean speed stays near 2.
        const Extended mean = speeds / GetParam().count;
        EXPECT_GT(mean, 1.0L);
        EXPECT_LT(mean, 3.0L);
    }
}

// Spin turns every point about the mean position in the xy plane at angular speed −1.5.
TEST_P(Motion, SpinIsPerpendicularToTheRadiusAboutTheCentreOfMass) {
    FigureOptions options = Options(GetParam().shape, GetParam().count);
    options.motion = FigureMotion::Spin;
    options.angularSpeed = -1.5L;
    const MadeFigure made = MakeFigure(options);
    ASSERT_EQ(static_cast<int>(made.mivons.size()), GetParam().count);
    const Centre c = MeanPosition(made.mivons);
    for (const FigureMivon& m : made.mivons) {
        const Extended dx = m.x - c.x, dy = m.y - c.y;
        // Adding 1 gives an absolute floor, so a point at the centre still has a nonzero
        // tolerance.
        const Extended scale = 1e-17L * (1 + Length(dx, dy, 0));
        // A zero dot product of the offset and velocity means the velocity is tangential.
        EXPECT_NEAR(dx * m.v + dy * m.u, 0, scale);
        EXPECT_TRUE(SameBits(m.w, 0.0L));
        // The speed is |ω|·r, for example 1.5·2 = 3 for a point 2 from the centre.
        EXPECT_NEAR(Length(m.v, m.u, 0), 1.5L * Length(dx, dy, 0), scale);
        // Negative angular speed turns clockwise seen from +z.
        EXPECT_LE(dx * m.u - dy * m.v, scale);
    }
}

// LopsidedLattice, with ten lattice points, has its mean off the origin, so spin must use the
// mean; Single has its one point at its own mean and so gets zero velocity.
INSTANTIATE_TEST_SUITE_P(Figures, Motion,
                         ::testing::Values(MotionCase{"Ring", FigureShape::Ring, 12},
                                           MotionCase{"Single", FigureShape::Ring, 1},
                                           MotionCase{"Cube", FigureShape::Polyhedron, 8},
                                           MotionCase{"LopsidedLattice", FigureShape::Lattice, 10},
                                           MotionCase{"Cloud", FigureShape::Random, 48},
                                           MotionCase{"Square", FigureShape::Square, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Into the state.

TEST(Generate, FillsTheFirstSlotsEmptiesTheRestAndSynchronises) {
    auto sim = std::make_unique<SimState>();
    // Every slot starts full of nines, so any field generation fails to overwrite shows.
    for (int k = 1; k <= MaxSlots; ++k) {  // an older configuration everywhere
        sim->Gravon[k] = 1;
        sim->A[k] = sim->B[k] = sim->X[k] = sim->XNew[k] = sim->ViewX[k] = sim->W[k] = sim->WNew[k] = 9;
    }
    FigureOptions options = WithRadius(Options(FigureShape::Ring, 5), 2);
    // Odd and even slots get different a values, so slot 1 expects 4 and slot 2 expects 6.
    options.aOdd = 4, options.aEven = 6, options.b = 0.75L;
    options.motion = FigureMotion::Spin, options.angularSpeed = 1;
    options.dt = 0.002L, options.annDistance = 0.125L, options.annOn = true;
    ASSERT_FALSE(GenerateFigure(*sim, options));

    const MadeFigure made = MakeFigure(options);
    // Slots 1 to 5 must hold the made figure in order; all later slots must be empty and zeroed,
    // with Gravon 0 and every value equal to a default FigureMivon's.
    for (int k = 1; k <= MaxSlots; ++k) {
        SCOPED_TRACE(k);
        const bool filled = k <= 5;
        EXPECT_EQ(sim->Gravon[k], filled ? 1 : 0);
        const FigureMivon expected = filled ? made.mivons[k - 1] : FigureMivon{};
        EXPECT_TRUE(SameBits(sim->A[k], filled ? (k % 2 == 1 ? 4.0L : 6.0L) : 0.0L));
        EXPECT_TRUE(SameBits(sim->B[k], filled ? 0.75L : 0.0L));
        EXPECT_TRUE(SameBits(sim->X[k], expected.x));
        EXPECT_TRUE(SameBits(sim->Y[k], expected.y));
        EXPECT_TRUE(SameBits(sim->V[k], expected.v));
        EXPECT_TRUE(SameBits(sim->W[k], expected.w));
        // Member pointers walk the X, Y and Z triples; the working copy and the view copy must
        // both equal the shown position.
        for (auto [shown, working, view] : {std::tuple{&SimState::X, &SimState::XNew, &SimState::ViewX},
                                            std::tuple{&SimState::Y, &SimState::YNew, &SimState::ViewY},
                                            std::tuple{&SimState::Z, &SimState::ZNew, &SimState::ViewZ}}) {
            EXPECT_TRUE(SameBits(((*sim).*working)[k], ((*sim).*shown)[k]));
            EXPECT_TRUE(SameBits(((*sim).*view)[k], ((*sim).*shown)[k]));
        }
        EXPECT_TRUE(SameBits(sim->VNew[k], sim->V[k]));
        EXPECT_TRUE(SameBits(sim->UNew[k], sim->U[k]));
        EXPECT_TRUE(SameBits(sim->WNew[k], sim->W[k]));
    }
    // The run settings from the options are copied into the state as well.
    EXPECT_TRUE(SameBits(sim->Dt, 0.002L));
    EXPECT_TRUE(SameBits(sim->AnnDistance, 0.125L));
    EXPECT_EQ(sim->AnnOn, 1);
}

struct ProblemCase {
    const char* name;
    FigureOptions options;
    const char* problem;
};

void PrintTo(const ProblemCase& c, std::ostream* os) { *os << c.name; }

FigureOptions Moving(FigureOptions options, Extended speed) {
    options.motion = FigureMotion::Random;
    options.speed = speed;
    return options;
}

class Problems : public ::testing::TestWithParam<ProblemCase> {};

// Slot 3 is occupied with X = 7 and Dt = 0.5 before the call; a refusal must leave them and must
// not fill slot 1.
TEST_P(Problems, RefusedWithAReasonAndTheStateUntouched) {
    auto sim = std::make_unique<SimState>();
    sim->Gravon[3] = 1, sim->X[3] = 7, sim->Dt = 0.5L;
    const std::optional<std::string> problem = GenerateFigure(*sim, GetParam().options);
    ASSERT_TRUE(problem);
    // The reason must contain the listed fragment and stay on one line.
    EXPECT_NE(problem->find(GetParam().problem), std::string::npos) << *problem;
    EXPECT_EQ(problem->find('\n'), std::string::npos);
    EXPECT_EQ(sim->Gravon[3], 1);
    EXPECT_TRUE(SameBits(sim->X[3], 7.0L));
    EXPECT_TRUE(SameBits(sim->Dt, 0.5L));
    EXPECT_EQ(sim->Gravon[1], 0);
}

// Counts must lie between 1 and 48; polyhedra take only 4, 6, 8, 12 or 20 vertices, and the square
// only 4. Radii must be positive and finite, so 0, −1, infinity and NaN are refused. A zero
// spacing, a negative minimum distance and a negative speed under random motion are refused too.
// Forty-eight points at least 1 apart do not fit in the default radius 1.
INSTANTIATE_TEST_SUITE_P(
    Options, Problems,
    ::testing::Values(
        ProblemCase{"CountZero", Options(FigureShape::Ring, 0), "between 1 and 48"},
        ProblemCase{"CountFortyNine", Options(FigureShape::Random, 49), "between 1 and 48"},
        ProblemCase{"PolyhedronOfFive", Options(FigureShape::Polyhedron, 5), "4, 6, 8, 12 or 20"},
        ProblemCase{"SquareOfFive", Options(FigureShape::Square, 5), "4 mivons"},
        ProblemCase{"RadiusZero", WithRadius(Options(FigureShape::Ring, 3), 0), "radius"},
        ProblemCase{"RadiusNegative", WithRadius(Options(FigureShape::Polyhedron, 4), -1), "radius"},
        ProblemCase{"RadiusInfinite", WithRadius(Options(FigureShape::Random, 4), INFINITY), "radius"},
        ProblemCase{"RadiusNotANumber", WithRadius(Options(FigureShape::Ring, 4), NAN), "radius"},
        ProblemCase{"SpacingZero", WithSpacing(Options(FigureShape::Lattice, 8), 0), "spacing"},
        ProblemCase{"MinDistanceNegative", WithMinDistance(Options(FigureShape::Random, 8), -0.1L), "minimum distance"},
        ProblemCase{"SpeedNegative", Moving(Options(FigureShape::Ring, 8), -1), "speed"},
        ProblemCase{"CloudTooDense", WithMinDistance(Options(FigureShape::Random, 48), 1), "of the 48 points fit"}),
    [](const auto& info) { return std::string(info.param.name); });

// CheckFigureOptions checks only the fields the chosen shape and motion use, so invalid values
// elsewhere pass; an empty result means accepted.
TEST(Generate, OptionsTheShapeDoesNotUseAreIgnored) {
    FigureOptions lattice = Options(FigureShape::Lattice, 8);
    lattice.radius = -1;  // the lattice has a spacing, not a radius
    lattice.minDistance = -1;
    EXPECT_FALSE(CheckFigureOptions(lattice));
    FigureOptions ring = Options(FigureShape::Ring, 8);
    ring.spacing = 0;
    ring.speed = -1;  // at rest: no speed
    EXPECT_FALSE(CheckFigureOptions(ring));
}

struct DefaultCase {
    FigureShape shape;
    int count;
    const char* title;
};

class Defaults : public ::testing::TestWithParam<DefaultCase> {};

// Only count and title differ by shape; every other default is shared.
TEST_P(Defaults, CountAndTitle) {
    const FigureOptions options = DefaultFigureOptions(GetParam().shape);
    EXPECT_EQ(options.count, GetParam().count);
    EXPECT_EQ(FigureTitle(options), GetParam().title);
    EXPECT_TRUE(SameBits(options.radius, 1.0L));
    EXPECT_TRUE(SameBits(options.spacing, 0.5L));
    EXPECT_EQ(options.seed, 1u);
    EXPECT_TRUE(SameBits(options.aOdd, 5.0L));
    EXPECT_TRUE(SameBits(options.aEven, 5.0L));
    EXPECT_TRUE(SameBits(options.b, 1.5L));
    EXPECT_TRUE(SameBits(options.dt, 0.0001L));
    EXPECT_TRUE(SameBits(options.annDistance, 0.01L));
    EXPECT_FALSE(options.annOn);
    EXPECT_EQ(options.motion, FigureMotion::Rest);
}

INSTANTIATE_TEST_SUITE_P(Shapes, Defaults,
                         ::testing::Values(DefaultCase{FigureShape::Square, 4, "The easy square"},
                                           DefaultCase{FigureShape::Ring, 12, "Ring of 12"},
                                           DefaultCase{FigureShape::Polyhedron, 12, "Icosahedron"},
                                           DefaultCase{FigureShape::Lattice, 27, "Lattice of 27"},
                                           DefaultCase{FigureShape::Random, 48, "Random cloud of 48 (seed 1)"}));

struct TitleCase {
    FigureOptions options;
    const char* title;
};

class Titles : public ::testing::TestWithParam<TitleCase> {};

TEST_P(Titles, NameTheFigure) { EXPECT_EQ(FigureTitle(GetParam().options), GetParam().title); }

FigureOptions Seeded(FigureOptions options, std::uint64_t seed) {
    options.seed = seed;
    return options;
}

INSTANTIATE_TEST_SUITE_P(Figures, Titles,
                         ::testing::Values(TitleCase{Options(FigureShape::Ring, 5), "Ring of 5"},
                                           TitleCase{Options(FigureShape::Polyhedron, 4), "Tetrahedron"},
                                           TitleCase{Options(FigureShape::Polyhedron, 6), "Octahedron"},
                                           TitleCase{Options(FigureShape::Polyhedron, 8), "Cube"},
                                           TitleCase{Options(FigureShape::Polyhedron, 20), "Dodecahedron"},
                                           TitleCase{Options(FigureShape::Lattice, 1), "Lattice of 1"},
                                           TitleCase{Seeded(Options(FigureShape::Random, 3), 42),
                                                     "Random cloud of 3 (seed 42)"}));

// ---------------------------------------------------------------------------------------------
// Every figure, as it comes, runs under every law.

class EveryLaw : public ::testing::TestWithParam<std::tuple<FigureShape, LawKind>> {};

// SlotCount is set to MaxSlots before generating, and each of the 1000 steps must return no fault.
TEST_P(EveryLaw, ThousandStepsWithoutARefusedStep) {
    const auto [shape, law] = GetParam();
    auto sim = std::make_unique<SimState>();
    sim->SlotCount = MaxSlots;
    ASSERT_FALSE(GenerateFigure(*sim, DefaultFigureOptions(shape)));
    for (std::int32_t step = 1; step <= 1000; ++step) {
        const std::optional<StepFault> fault = AdvanceOneStep(*sim, law, step);
        // The streamed message is evaluated only when the assertion fails, so fault is
        // dereferenced only when it holds a value.
        ASSERT_FALSE(fault) << fault->Message();
    }
    // After the run, every occupied slot must still hold finite x and v.
    for (int k = 1; k <= MaxSlots; ++k) {
        if (sim->Gravon[k] == 0) continue;
        EXPECT_TRUE(std::isfinite(sim->X[k]) && std::isfinite(sim->V[k])) << k;
    }
}

std::string ShapeName(FigureShape shape) {
    switch (shape) {
        case FigureShape::Square: return "Square";
        case FigureShape::Ring: return "Ring";
        case FigureShape::Polyhedron: return "Polyhedron";
        case FigureShape::Lattice: return "Lattice";
        case FigureShape::Random: return "Random";
    }
    // Reached only for a value outside the listed enumerators.
    return "?";
}

// Combine pairs each of the five shapes with each law in AllLaws, and the test name joins the two
// names.
INSTANTIATE_TEST_SUITE_P(Defaults, EveryLaw,
                         ::testing::Combine(::testing::Values(FigureShape::Square, FigureShape::Ring,
                                                              FigureShape::Polyhedron, FigureShape::Lattice,
                                                              FigureShape::Random),
                                            ::testing::ValuesIn(AllLaws)),
                         [](const auto& info) {
                             return ShapeName(std::get<0>(info.param)) + LawName(std::get<1>(info.param));
                         });

}  // namespace
