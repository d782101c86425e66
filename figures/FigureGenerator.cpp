#include "figures/FigureGenerator.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <random>


namespace {

constexpr Extended Pi = 3.14159265358979323846264338327950288L;
// A random point that finds no room after this many tries means the cloud is too dense.
constexpr int TriesPerPoint = 100000;

struct Vertices {
    int count;
    const char* name;
};
constexpr Vertices Polyhedra[] = {
    {4, "Tetrahedron"}, {6, "Octahedron"}, {8, "Cube"}, {12, "Icosahedron"}, {20, "Dodecahedron"},
};

const char* PolyhedronName(int count) {
    for (const Vertices& p : Polyhedra)
        if (p.count == count) return p.name;
    return nullptr;
}

bool PositiveFinite(Extended value) { return value > 0 && std::isfinite(value); }

// Uniform in [0, 1): a 64-bit draw converts exactly, and 2^-64 scales it exactly. No library
// distribution is used: their outputs differ between standard libraries.
class UniformSource {
public:
    explicit UniformSource(std::uint64_t seed) : engine_(seed) {}
    Extended Next() { return static_cast<Extended>(engine_()) * 0x1p-64L; }
    // A point of the cube [-1, 1)^3 taken until it lies inside the unit ball and off its centre.
    FigurePoint InUnitBall(Extended& squaredLength) {
        for (;;) {
            const Extended x = 2 * Next() - 1;
            const Extended y = 2 * Next() - 1;
            const Extended z = 2 * Next() - 1;
            squaredLength = x * x + y * y + z * z;
            if (squaredLength < 1 && squaredLength > 0) return {x, y, z};
        }
    }

private:
    std::mt19937_64 engine_;
};

// Every sign combination of the non-zero coordinates of (x, y, z), minus signs counted up in
// binary from x; with evenOnly, those with an even number of minus signs.
void AddSigned(std::vector<FigurePoint>& points, Extended x, Extended y, Extended z, bool evenOnly = false) {
    for (int signs = 0; signs < 8; ++signs) {
        const bool fx = signs & 1, fy = signs & 2, fz = signs & 4;
        if ((fx && x == 0) || (fy && y == 0) || (fz && z == 0)) continue;
        if (evenOnly && (fx + fy + fz) % 2 != 0) continue;
        points.push_back({fx ? -x : x, fy ? -y : y, fz ? -z : z});
    }
}

// Point k of n on the unit circle, k/n of a full turn from +x toward +y. The turn is reduced to
// its quarter and to at most an eighth of a turn within it, so that the quarter turns are exact
// (cos 90 degrees gives 0, not 1E-20) and points mirrored about an axis or a diagonal agree bit
// for bit.
FigurePoint CirclePoint(int k, int n) {
    constexpr Extended QuarterTurn = Pi / 2;
    const int quarter = 4 * k / n;
    const int rest = 4 * k - quarter * n;  // the angle within the quarter is QuarterTurn * rest / n
    Extended c = 0, s = 0;
    if (2 * rest == n) {
        c = s = sqrtl(0.5L);  // on the diagonal: cosl and sinl of an eighth turn differ in the last bit
    } else if (2 * rest < n) {
        const Extended angle = QuarterTurn * rest / n;
        c = cosl(angle), s = sinl(angle);
    } else {
        const Extended angle = QuarterTurn * (n - rest) / n;
        c = sinl(angle), s = cosl(angle);
    }
    // 0 - v rather than -v: a zero stays +0.
    switch (quarter) {
        case 0: return {c, s, 0};
        case 1: return {0 - s, c, 0};
        case 2: return {0 - c, 0 - s, 0};
        default: return {s, 0 - c, 0};
    }
}

std::vector<FigurePoint> Ring(int count, Extended radius) {
    std::vector<FigurePoint> points;
    for (int k = 0; k < count; ++k) {
        const FigurePoint p = CirclePoint(k, count);
        points.push_back({radius * p.x, radius * p.y, 0});
    }
    return points;
}

std::vector<FigurePoint> Polyhedron(int count, Extended radius) {
    const Extended phi = (1 + sqrtl(5.0L)) / 2;
    std::vector<FigurePoint> points;
    switch (count) {
        case 4: AddSigned(points, 1, 1, 1, true); break;
        case 6:
            AddSigned(points, 1, 0, 0);
            AddSigned(points, 0, 1, 0);
            AddSigned(points, 0, 0, 1);
            break;
        case 8: AddSigned(points, 1, 1, 1); break;
        case 12:
            AddSigned(points, 0, 1, phi);
            AddSigned(points, 1, phi, 0);
            AddSigned(points, phi, 0, 1);
            break;
        default:
            AddSigned(points, 1, 1, 1);
            AddSigned(points, 0, 1 / phi, phi);
            AddSigned(points, 1 / phi, phi, 0);
            AddSigned(points, phi, 0, 1 / phi);
            break;
    }
    for (FigurePoint& p : points) {
        const Extended scale = radius / sqrtl(p.x * p.x + p.y * p.y + p.z * p.z);
        p = {p.x * scale, p.y * scale, p.z * scale};
    }
    return points;
}

// The whole-number points nearest the origin, ties by x, then y, then z. The 48th lies on the
// shell of squared distance 5, so coordinates up to 2 suffice.
std::vector<FigurePoint> Lattice(int count, Extended spacing) {
    std::vector<std::array<int, 4>> grid;  // squared distance, i, j, k
    for (int i = -2; i <= 2; ++i)
        for (int j = -2; j <= 2; ++j)
            for (int k = -2; k <= 2; ++k) grid.push_back({i * i + j * j + k * k, i, j, k});
    std::sort(grid.begin(), grid.end());
    std::vector<FigurePoint> points;
    for (int n = 0; n < count; ++n) {
        const auto& g = grid[static_cast<std::size_t>(n)];
        points.push_back({g[1] * spacing, g[2] * spacing, g[3] * spacing});
    }
    return points;
}

// Uniform in the ball by rejection from the cube, each point at least minDistance from those
// placed before it. Fewer points than asked for means there was no room.
std::vector<FigurePoint> RandomCloud(int count, Extended radius, Extended minDistance, UniformSource& source) {
    const Extended minSquared = minDistance * minDistance;
    std::vector<FigurePoint> points;
    while (static_cast<int>(points.size()) < count) {
        bool placed = false;
        for (int tries = 0; tries < TriesPerPoint && !placed; ++tries) {
            Extended squared = 0;
            const FigurePoint c = source.InUnitBall(squared);
            const FigurePoint p{c.x * radius, c.y * radius, c.z * radius};
            placed = std::none_of(points.begin(), points.end(), [&](const FigurePoint& q) {
                const Extended dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
                return dx * dx + dy * dy + dz * dz < minSquared;
            });
            if (placed) points.push_back(p);
        }
        if (!placed) break;
    }
    return points;
}

FigurePoint CentreOfMass(const std::vector<FigurePoint>& points) {
    FigurePoint sum{0, 0, 0};
    for (const FigurePoint& p : points) sum = {sum.x + p.x, sum.y + p.y, sum.z + p.z};
    const Extended n = static_cast<Extended>(points.size());
    return {sum.x / n, sum.y / n, sum.z / n};
}

void SetMotion(const FigureOptions& options, std::vector<FigureMivon>& mivons, UniformSource& source) {
    if (options.motion == FigureMotion::Spin) {
        std::vector<FigurePoint> points;
        for (const FigureMivon& m : mivons) points.push_back({m.x, m.y, m.z});
        const FigurePoint centre = CentreOfMass(points);
        const Extended w = options.angularSpeed;
        for (FigureMivon& m : mivons) {
            m.v = -(w * (m.y - centre.y));
            m.u = w * (m.x - centre.x);
        }
    } else if (options.motion == FigureMotion::Random) {
        for (FigureMivon& m : mivons) {
            Extended squared = 0;
            const FigurePoint d = source.InUnitBall(squared);
            const Extended scale = options.speed / sqrtl(squared);
            m.v = d.x * scale, m.u = d.y * scale, m.w = d.z * scale;
        }
        std::vector<FigurePoint> velocities;
        for (const FigureMivon& m : mivons) velocities.push_back({m.v, m.u, m.w});
        const FigurePoint drift = CentreOfMass(velocities);
        for (FigureMivon& m : mivons) m.v -= drift.x, m.u -= drift.y, m.w -= drift.z;
    }
}

}  // namespace

bool FigureOptions::UsesRadius() const {
    return shape == FigureShape::Ring || shape == FigureShape::Polyhedron || shape == FigureShape::Random;
}

bool FigureOptions::UsesSeed() const { return shape == FigureShape::Random || motion == FigureMotion::Random; }

FigureOptions DefaultFigureOptions(FigureShape shape) {
    FigureOptions options;
    options.shape = shape;
    switch (shape) {
        case FigureShape::Square: options.count = 4; break;
        case FigureShape::Ring:
        case FigureShape::Polyhedron: options.count = 12; break;
        case FigureShape::Lattice: options.count = 27; break;
        case FigureShape::Random: options.count = MaxSlots; break;
    }
    return options;
}

std::optional<std::string> CheckFigureOptions(const FigureOptions& options) {
    if (options.shape == FigureShape::Square) {
        if (options.count != 4) return "the easy square has 4 mivons";
    } else if (options.count < 1 || options.count > MaxSlots) {
        return "the count must be between 1 and " + std::to_string(MaxSlots);
    }
    if (options.shape == FigureShape::Polyhedron && PolyhedronName(options.count) == nullptr)
        return "a polyhedron has 4, 6, 8, 12 or 20 vertices";
    if (options.UsesRadius() && !PositiveFinite(options.radius)) return "the radius must be positive";
    if (options.shape == FigureShape::Lattice && !PositiveFinite(options.spacing))
        return "the spacing must be positive";
    if (options.shape == FigureShape::Random && options.minDistance &&
        !(*options.minDistance >= 0 && std::isfinite(*options.minDistance)))
        return "the minimum distance must not be negative";
    if (options.motion == FigureMotion::Random && !(options.speed >= 0 && std::isfinite(options.speed)))
        return "the speed must not be negative";
    return std::nullopt;
}

MadeFigure MakeFigure(const FigureOptions& options) {
    MadeFigure made;
    if (const auto problem = CheckFigureOptions(options)) {
        made.problem = *problem;
        return made;
    }
    UniformSource source(options.seed);
    std::vector<FigurePoint> points;
    switch (options.shape) {
        case FigureShape::Square: {
            const auto corners = EasySquareCorners();
            points.assign(corners.begin(), corners.end());
            break;
        }
        case FigureShape::Ring: points = Ring(options.count, options.radius); break;
        case FigureShape::Polyhedron: points = Polyhedron(options.count, options.radius); break;
        case FigureShape::Lattice: points = Lattice(options.count, options.spacing); break;
        case FigureShape::Random: {
            const Extended minDistance = options.minDistance.value_or(options.radius / 10);
            points = RandomCloud(options.count, options.radius, minDistance, source);
            if (static_cast<int>(points.size()) < options.count) {
                made.problem = "only " + std::to_string(points.size()) + " of the " + std::to_string(options.count) +
                               " points fit in the ball at the minimum distance";
                return made;
            }
            break;
        }
    }
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Extended a = i % 2 == 0 ? options.aOdd : options.aEven;  // slot i + 1
        made.mivons.push_back({a, options.b, points[i].x, points[i].y, points[i].z, 0, 0, 0});
    }
    SetMotion(options, made.mivons, source);
    return made;
}

std::optional<std::string> GenerateFigure(SimState& sim, const FigureOptions& options) {
    const MadeFigure made = MakeFigure(options);
    if (!made.problem.empty()) return made.problem;
    for (int slot = 1; slot <= MaxSlots; ++slot) {
        const bool filled = slot <= static_cast<int>(made.mivons.size());
        const FigureMivon m = filled ? made.mivons[static_cast<std::size_t>(slot - 1)] : FigureMivon{};
        sim.Gravon[slot] = filled ? 1 : 0;
        sim.A[slot] = m.a, sim.B[slot] = m.b;
        sim.X[slot] = m.x, sim.Y[slot] = m.y, sim.Z[slot] = m.z;
        sim.V[slot] = m.v, sim.U[slot] = m.u, sim.W[slot] = m.w;
        SyncSlot(sim, slot);
    }
    sim.Dt = options.dt;
    sim.AnnDistance = options.annDistance;
    sim.AnnOn = options.annOn ? 1 : 0;
    return std::nullopt;
}

std::optional<std::uint64_t> SeedFromText(std::string_view text) {
    std::uint64_t seed = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, seed);
    if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
    return seed;
}

std::string FigureTitle(const FigureOptions& options) {
    const std::string count = std::to_string(options.count);
    switch (options.shape) {
        case FigureShape::Square: return "The easy square";
        case FigureShape::Ring: return "Ring of " + count;
        case FigureShape::Polyhedron: {
            const char* name = PolyhedronName(options.count);
            return name ? name : "Polyhedron of " + count;
        }
        case FigureShape::Lattice: return "Lattice of " + count;
        case FigureShape::Random: return "Random cloud of " + count + " (seed " + std::to_string(options.seed) + ")";
    }
    return {};
}
