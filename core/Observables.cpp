/*
 * Measures a state's observables and writes rows of them as comma-separated text.
 * MeasureObservables walks the live slots once to sum energy, momentum and positions and to find
 * the fastest speed, then compares every pair of live mivons for the closest distance. MeasureRow
 * stamps the result with its step and time, and ObservablesCsvLine turns a row into one line of
 * thirteen cells in the header's order.
 */
#include "core/Observables.h"

#include <cmath>
#include <limits>

#include "core/ExactText.h"

// The grouping is fixed so that every sum of squares rounds the same way; for a = 3, b = 4, c = 12
// it forms (9 + 16) + 144 = 169.
Extended SumOfSquares(Extended a, Extended b, Extended c) { return (a * a + b * b) + c * c; }

namespace {

void AppendCell(std::string& line, Extended value) {
    line += ',';
    line += ShortestText(value);
}

// An absent value still writes its comma, so the cells after it stay in their columns; only the
// cell itself is left empty.
void AppendCell(std::string& line, const std::optional<Extended>& value) {
    line += ',';
    if (value) line += ShortestText(*value);
}

}  // namespace

Observables MeasureObservables(const SimState& sim) {
    Observables o;
    const int slots = SlotsInUse(sim);
    int live[MaxSlots];
    Extended doubledEnergy = 0, fastest = 0;
    Vector3 positions;
    for (int i = 1; i <= slots; ++i) {
        if (!sim.Gravon[i]) continue;
        // live keeps the live slot numbers in ascending order for the pair loop below, and o.live
        // counts them.
        live[o.live++] = i;
        const Extended speedSquared = SumOfSquares(sim.V[i], sim.U[i], sim.W[i]);
        doubledEnergy += speedSquared;
        // Only the largest square is kept; its root is taken once, after the loop.
        if (speedSquared > fastest) fastest = speedSquared;
        o.momentum.x += sim.V[i];
        o.momentum.y += sim.U[i];
        o.momentum.z += sim.W[i];
        positions.x += sim.X[i];
        positions.y += sim.Y[i];
        positions.z += sim.Z[i];
    }
    // With unit mass the squares are summed first and halved once: speeds 1 and 2 give (1 + 4) / 2
    // = 2.5.
    o.kineticEnergy = doubledEnergy / 2;
    o.momentumLength = sqrtl(SumOfSquares(o.momentum.x, o.momentum.y, o.momentum.z));
    // The square root is monotonic: the root of the largest square is the largest root.
    o.maxSpeed = sqrtl(fastest);
    // With no live mivon the centre stays none instead of dividing by zero.
    if (o.live > 0) {
        const Extended n = o.live;
        o.centreOfMass = Vector3{positions.x / n, positions.y / n, positions.z / n};
    }
    // With fewer than two live mivons there is no pair, so minDistance stays none.
    if (o.live < 2) return o;

    // Runs after every step of a run, so a pair is left as soon as its x alone is too far: adding
    // squares never makes a rounded sum smaller, so such a pair cannot be the closest.
    Extended closest = std::numeric_limits<Extended>::infinity();
    for (int a = 0; a < o.live; ++a) {
        const int i = live[a];
        for (int b = a + 1; b < o.live; ++b) {
            const int j = live[b];
            const Extended dx = sim.X[j] - sim.X[i];
            if (dx * dx >= closest) continue;
            const Extended squared = SumOfSquares(dx, sim.Y[j] - sim.Y[i], sim.Z[j] - sim.Z[i]);
            if (squared < closest) closest = squared;
        }
    }
    o.minDistance = sqrtl(closest);
    return o;
}

ObservableRow MeasureRow(const SimState& sim, std::int64_t step) {
    // The time is step times Dt: step 10 with Dt 0.01 gives about 0.1.
    return ObservableRow{step, static_cast<Extended>(step) * sim.Dt, MeasureObservables(sim)};
}

std::string ObservablesCsvHeader() {
    return "step,time,live,kinetic_energy,momentum_x,momentum_y,momentum_z,momentum,com_x,com_y,com_z,"
           "max_speed,min_distance\n";
}

std::string ObservablesCsvLine(const ObservableRow& row) {
    const Observables& o = row.values;
    // The step and the live count are written as integers; every other cell goes through
    // AppendCell.
    std::string line = std::to_string(row.step);
    AppendCell(line, row.time);
    line += ',';
    line += std::to_string(o.live);
    for (const Extended value : {o.kineticEnergy, o.momentum.x, o.momentum.y, o.momentum.z, o.momentumLength})
        AppendCell(line, value);
    const auto& centre = o.centreOfMass;
    // Pointers to members pick x, y and z in turn; without a centre all three cells are left
    // empty.
    for (const auto part : {&Vector3::x, &Vector3::y, &Vector3::z})
        AppendCell(line, centre ? std::optional<Extended>((*centre).*part) : std::nullopt);
    AppendCell(line, o.maxSpeed);
    AppendCell(line, o.minDistance);
    line += '\n';
    return line;
}
