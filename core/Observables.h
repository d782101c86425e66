#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/Global.h"
#include "core/Vector3.h"

// (a * a + b * b) + c * c: every sum of three squares below is formed so.
Extended SumOfSquares(Extended a, Extended b, Extended c);

// What a state shows of its live mivons, each of unit mass. Sums run over the live slots in
// ascending order, starting from 0; every sum of three squares is (a * a + b * b) + c * c.
struct Observables {
    int live = 0;
    // The sum of V * V + U * U + W * W over the mivons, halved.
    Extended kineticEnergy = 0;
    // (sum of V, sum of U, sum of W), and its length.
    Vector3 momentum;
    Extended momentumLength = 0;
    // The mean position; none without a live mivon.
    std::optional<Vector3> centreOfMass;
    // The length of the fastest velocity; 0 without a live mivon.
    Extended maxSpeed = 0;
    // The shortest distance between two live mivons; none with fewer than two.
    std::optional<Extended> minDistance;
};

// Reads the shown positions X, Y, Z and velocities V, U, W; changes nothing.
Observables MeasureObservables(const SimState& sim);

// One row of the observables' table: the state after `step` steps, at time step * Dt.
struct ObservableRow {
    std::int64_t step = 0;
    Extended time = 0;
    Observables values;
};

ObservableRow MeasureRow(const SimState& sim, std::int64_t step);

// The table as comma-separated text: the header line, and one line per row, each ending in a
// line break. Numbers are the shortest decimals that read back to the same value; a value that
// does not exist leaves its cell empty.
std::string ObservablesCsvHeader();
std::string ObservablesCsvLine(const ObservableRow& row);
