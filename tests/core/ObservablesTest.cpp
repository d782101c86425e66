#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "core/ObservableHistory.h"
#include "core/PlotColumns.h"
#include "core/Observables.h"

namespace {

// ------------------------------------------------------------------ the observables of a state

struct Expected {
    int live;
    Extended kinetic;
    Vector3 momentum;
    Extended momentumLength;
    std::optional<Vector3> centre;
    Extended maxSpeed;
    std::optional<Extended> minDistance;
};

struct ObservableCase {
    const char* name;
    void (*place)(SimState&);
    Expected expected;
};

void PrintTo(const ObservableCase& c, std::ostream* os) { *os << c.name; }

// Every value below is exact in binary, worked out by hand.
const ObservableCase ObservableCases[] = {
    {"EmptyState", [](SimState&) {}, {0, 0, {0, 0, 0}, 0, std::nullopt, 0, std::nullopt}},
    // Speeds 5 and 12 (3-4-5 and 0-0-12), 13 apart (3-4-12); the dead slots between them carry
    // values that would change every sum.
    {"TwoMivonsAmongDeadSlots",
     [](SimState& sim) {
         PlaceMivon(sim, 1, 1, 1, 0, 0, 0, 3, 4, 0);
         PlaceMivon(sim, 2, 1, 1, 0, 0, 0.5L, 100, 100, 100);
         sim.Gravon[2] = 0;
         PlaceMivon(sim, 5, 1, 1, 3, 4, 12, 0, 0, -12);
         PlaceMivon(sim, 48, 1, 1, 1000, 0, 0, -1000, 0, 0);
         sim.Gravon[48] = 0;
     },
     {2, 84.5L, {3, 4, -12}, 13, Vector3{1.5L, 2, 6}, 12, 13}},
    {"RestingSquare",
     [](SimState& sim) {
         PlaceMivon(sim, 1, 1, 1, 1, 0, 1);
         PlaceMivon(sim, 2, 1, 1, 1, 0, -1);
         PlaceMivon(sim, 3, 1, 1, -1, 0, -1);
         PlaceMivon(sim, 4, 1, 1, -1, 0, 1);
     },
     {4, 0, {0, 0, 0}, 0, Vector3{0, 0, 0}, 0, 2}},
    // Opposite velocities: energy without momentum.
    {"MovingPair",
     [](SimState& sim) {
         PlaceMivon(sim, 7, 1, 1, -1, 0, 0, 0, 0.5L, 0);
         PlaceMivon(sim, 8, 1, 1, 1, 0, 0, 0, -0.5L, 0);
     },
     {2, 0.25L, {0, 0, 0}, 0, Vector3{0, 0, 0}, 0.5L, 2}},
    {"OneMivonHasNoDistance",
     [](SimState& sim) { PlaceMivon(sim, 30, 1, 1, 2, -4, 8, 0, 0, 2); },
     {1, 2, {0, 0, 2}, 2, Vector3{2, -4, 8}, 2, std::nullopt}},
};

class ObservablesOfState : public ::testing::TestWithParam<ObservableCase> {};

void ExpectSame(const char* what, Extended got, Extended want) {
    EXPECT_TRUE(SameBits(got, want)) << what << ": " << Hex(got) << " instead of " << Hex(want);
}

void ExpectSame(const char* what, const Vector3& got, const Vector3& want) {
    ExpectSame(what, got.x, want.x);
    ExpectSame(what, got.y, want.y);
    ExpectSame(what, got.z, want.z);
}

TEST_P(ObservablesOfState, AreTheHandComputedValues) {
    SimState sim = EmptyState();
    GetParam().place(sim);
    const Expected& want = GetParam().expected;
    const Observables got = MeasureObservables(sim);
    EXPECT_EQ(got.live, want.live);
    ExpectSame("kinetic energy", got.kineticEnergy, want.kinetic);
    ExpectSame("momentum", got.momentum, want.momentum);
    ExpectSame("momentum length", got.momentumLength, want.momentumLength);
    ASSERT_EQ(got.centreOfMass.has_value(), want.centre.has_value());
    if (want.centre) ExpectSame("centre of mass", *got.centreOfMass, *want.centre);
    ExpectSame("largest speed", got.maxSpeed, want.maxSpeed);
    ASSERT_EQ(got.minDistance.has_value(), want.minDistance.has_value());
    if (want.minDistance) ExpectSame("smallest distance", *got.minDistance, *want.minDistance);
}

INSTANTIATE_TEST_SUITE_P(States, ObservablesOfState, ::testing::ValuesIn(ObservableCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Only the live slots up to SlotCount count.
TEST(Observables, LookOnlyAtTheSlotsInUse) {
    SimState sim = EmptyState();
    PlaceMivon(sim, 1, 1, 1, 0, 0, 0, 1, 0, 0);
    PlaceMivon(sim, 3, 1, 1, 0.5L, 0, 0, 7, 0, 0);
    sim.SlotCount = 2;
    const Observables got = MeasureObservables(sim);
    EXPECT_EQ(got.live, 1);
    ExpectSame("largest speed", got.maxSpeed, 1);
    EXPECT_FALSE(got.minDistance.has_value());
}

// ------------------------------------------------------------------ the table's text

// The closest pair found by the scan that leaves far pairs early is the one that comparing every
// pair finds, to the bit: random clouds, clouds squeezed along x, a pair at one place, positions
// that are not finite.
TEST(Observables, TheSmallestDistanceIsThatOfEveryPairCompared) {
    std::mt19937_64 rng(48);
    for (int cloud = 0; cloud < 300; ++cloud) {
        SimState sim = RandomState(rng, cloud % 3 == 0 ? 1.0 : 0.6, cloud % 2 == 0 ? 8.0L : 0.001L, 0.001L);
        if (cloud % 5 == 1)
            for (int k = 1; k <= MaxSlots; ++k) sim.X[k] *= 1e-6L;  // every x nearly alike
        if (cloud % 7 == 2) sim.X[9] = sim.X[20], sim.Y[9] = sim.Y[20], sim.Z[9] = sim.Z[20];
        if (cloud % 11 == 3) sim.X[4] = std::numeric_limits<Extended>::infinity();
        if (cloud % 13 == 4) sim.Y[6] = std::numeric_limits<Extended>::quiet_NaN();
        Extended closest = std::numeric_limits<Extended>::infinity();
        for (int i = 1; i <= MaxSlots; ++i)
            for (int j = i + 1; j <= MaxSlots; ++j) {
                if (!sim.Gravon[i] || !sim.Gravon[j]) continue;
                const Extended dx = sim.X[j] - sim.X[i], dy = sim.Y[j] - sim.Y[i], dz = sim.Z[j] - sim.Z[i];
                const Extended squared = (dx * dx + dy * dy) + dz * dz;
                if (squared < closest) closest = squared;
            }
        const Observables got = MeasureObservables(sim);
        ASSERT_TRUE(got.minDistance) << "cloud " << cloud;
        ExpectSame("smallest distance", *got.minDistance, sqrtl(closest));
    }
}

TEST(ObservablesCsv, HeaderNamesTheColumnsInOrder) {
    EXPECT_EQ(ObservablesCsvHeader(),
              "step,time,live,kinetic_energy,momentum_x,momentum_y,momentum_z,momentum,com_x,com_y,com_z,"
              "max_speed,min_distance\n");
}

TEST(ObservablesCsv, LinesHoldShortestDecimalsAndEmptyCellsForMissingValues) {
    SimState sim = EmptyState(0.25L);
    ObservableCases[1].place(sim);
    EXPECT_EQ(ObservablesCsvLine(MeasureRow(sim, 7)), "7,1.75,2,84.5,3,4,-12,13,1.5,2,6,12,13\n");

    SimState one = EmptyState(0.1L);
    ObservableCases[4].place(one);
    EXPECT_EQ(ObservablesCsvLine(MeasureRow(one, 0)), "0,0,1,2,0,0,2,2,2,-4,8,2,\n");

    const SimState empty = EmptyState(0.5L);
    EXPECT_EQ(ObservablesCsvLine(MeasureRow(empty, 3)), "3,1.5,0,0,0,0,0,0,,,,0,\n");
}

// A value the shortest decimal must hold to the last bit.
TEST(ObservablesCsv, TimeIsStepTimesDtToTheLastBit) {
    SimState sim = EmptyState(0.1L);
    const ObservableRow row = MeasureRow(sim, 3);
    EXPECT_TRUE(SameBits(row.time, static_cast<Extended>(3) * 0.1L));
    const std::string line = ObservablesCsvLine(row);
    const std::string time = line.substr(2, line.find(',', 2) - 2);
    EXPECT_TRUE(SameBits(std::strtold(time.c_str(), nullptr), row.time)) << time;
}

// ------------------------------------------------------------------ the decimated history

ObservableRow Row(std::int64_t step, Extended kinetic, Extended momentum, int live, std::optional<Extended> distance) {
    ObservableRow row;
    row.step = step;
    row.values.kineticEnergy = kinetic;
    row.values.momentumLength = momentum;
    row.values.live = live;
    row.values.minDistance = distance;
    return row;
}

// A calm run: slowly changing values, never an extreme of the whole run after the start.
ObservableRow CalmRow(std::int64_t step) {
    const Extended t = static_cast<Extended>(step);
    return Row(step, 10 + sinl(t / 50), 3 + cosl(t / 70), 20, 1 + sinl(t / 90) / 4);
}

bool HasStep(const std::vector<ObservableRow>& rows, std::int64_t step) {
    for (const ObservableRow& row : rows)
        if (row.step == step) return true;
    return false;
}

TEST(ObservableHistory, BelowTheLimitKeepsEveryRowInOrder) {
    ObservableHistory history(16);
    for (std::int64_t step = 0; step < 12; ++step) history.Add(CalmRow(step));
    const std::vector<ObservableRow> rows = history.Rows();
    ASSERT_EQ(rows.size(), 12u);
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].step, static_cast<std::int64_t>(i));
    EXPECT_EQ(history.RowsPerBucket(), 1);
}

struct Spike {
    const char* name;
    ObservableRow (*row)(std::int64_t step);
    bool extreme = true;  // a missing value is no extreme and need not be kept
};

void PrintTo(const Spike& s, std::ostream* os) { *os << s.name; }

const Spike Spikes[] = {
    {"EnergyPeak", [](std::int64_t s) { return Row(s, 500, 3, 20, 1); }},
    {"EnergyDip", [](std::int64_t s) { return Row(s, -5, 3, 20, 1); }},
    {"MomentumPeak", [](std::int64_t s) { return Row(s, 10, 90, 20, 1); }},
    {"LiveDrop", [](std::int64_t s) { return Row(s, 10, 3, 18, 1); }},
    {"CloseEncounter", [](std::int64_t s) { return Row(s, 10, 3, 20, 0.001L); }},
    {"DistanceMissing", [](std::int64_t s) { return Row(s, 10, 3, 20, std::nullopt); }, false},
};

class HistoryKeepsASpike : public ::testing::TestWithParam<Spike> {};

// One row that stands out among 30 000 calm ones survives every merge, while the history stays
// near its limit of rows and in step order, and its end is the latest row.
TEST_P(HistoryKeepsASpike, ThroughEveryMerge) {
    constexpr std::int64_t spikeStep = 12345, rows = 30000;
    ObservableHistory history(200);
    for (std::int64_t step = 0; step < rows; ++step)
        history.Add(step == spikeStep ? GetParam().row(step) : CalmRow(step));
    const std::vector<ObservableRow> kept = history.Rows();
    EXPECT_LE(kept.size(), 201u);
    EXPECT_GE(kept.size(), 50u);
    EXPECT_GT(history.RowsPerBucket(), 64);
    if (GetParam().extreme) {
        EXPECT_TRUE(HasStep(kept, spikeStep));
    }
    for (std::size_t i = 1; i < kept.size(); ++i) ASSERT_LT(kept[i - 1].step, kept[i].step);
    EXPECT_EQ(kept.back().step, rows - 1);
    EXPECT_EQ(history.LastStep(), rows - 1);
}

INSTANTIATE_TEST_SUITE_P(Spikes, HistoryKeepsASpike, ::testing::ValuesIn(Spikes),
                         [](const auto& info) { return std::string(info.param.name); });

// Whatever the values, the smallest and largest of every curve over the whole run are kept.
TEST(ObservableHistory, KeepsTheExtremesOfEveryCurveOfARandomRun) {
    std::mt19937_64 rng(10);
    std::uniform_real_distribution<double> unit(0, 1);
    ObservableHistory history(64);
    std::vector<ObservableRow> all;
    for (std::int64_t step = 0; step < 5000; ++step) {
        const ObservableRow row = Row(step, unit(rng), unit(rng), static_cast<int>(unit(rng) * 48),
                                      unit(rng) < 0.1 ? std::nullopt : std::optional<Extended>(unit(rng)));
        all.push_back(row);
        history.Add(row);
    }
    const std::vector<ObservableRow> kept = history.Rows();
    EXPECT_LE(kept.size(), 65u);
    for (const Curve curve : AllCurves) {
        std::optional<Extended> low, high, keptLow, keptHigh;
        const auto widen = [curve](const std::vector<ObservableRow>& rows, auto& lo, auto& hi) {
            for (const ObservableRow& row : rows) {
                const auto v = CurveValue(row, curve);
                if (!v) continue;
                if (!lo || *v < *lo) lo = v;
                if (!hi || *v > *hi) hi = v;
            }
        };
        widen(all, low, high);
        widen(kept, keptLow, keptHigh);
        EXPECT_EQ(keptLow, low) << static_cast<int>(curve);
        EXPECT_EQ(keptHigh, high) << static_cast<int>(curve);
    }
}

// The row added last gives way to one of its step, and to no other.
TEST(ObservableHistory, TheLastRowCanBeReplaced) {
    ObservableHistory history(16);
    for (std::int64_t step = 0; step < 40; ++step) history.Add(CalmRow(step));
    EXPECT_FALSE(history.ReplaceLast(CalmRow(38)));
    EXPECT_TRUE(history.ReplaceLast(Row(39, 77, 3, 20, 1)));
    EXPECT_EQ(history.Rows().back().values.kineticEnergy, 77);
    // The replaced row takes part in the extremes once the next one comes.
    history.Add(CalmRow(40));
    EXPECT_TRUE(HasStep(history.Rows(), 39));
    ObservableHistory empty(16);
    EXPECT_FALSE(empty.ReplaceLast(CalmRow(0)));
}

struct CutCase {
    const char* name;
    std::size_t limit;
    std::int64_t rows, cut;
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

class HistoryCutAfter : public ::testing::TestWithParam<CutCase> {};

// Cutting after a step and adding the rows from the step it answers up to the cut again leaves a
// history of the rows up to the cut, in order, that keeps every curve's extremes among them; below
// the limit, the very rows a history that stopped there holds.
TEST_P(HistoryCutAfter, LeavesTheRowsUpToTheCut) {
    const CutCase& c = GetParam();
    std::mt19937_64 rng(21);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<ObservableRow> all;
    for (std::int64_t step = 0; step < c.rows; ++step)
        all.push_back(Row(step, unit(rng), unit(rng), static_cast<int>(unit(rng) * 48),
                          unit(rng) < 0.1 ? std::nullopt : std::optional<Extended>(unit(rng))));
    ObservableHistory history(c.limit), stopped(c.limit);
    for (const ObservableRow& row : all) history.Add(row);
    for (std::int64_t step = 0; step <= c.cut; ++step) stopped.Add(all[std::size_t(step)]);

    const std::optional<std::int64_t> from = history.CutAfter(c.cut);
    ASSERT_TRUE(from);
    ASSERT_LE(*from, c.cut);
    for (const ObservableRow& row : history.Rows()) ASSERT_LT(row.step, *from);
    for (std::int64_t step = *from; step <= c.cut; ++step) history.Add(all[std::size_t(step)]);

    const std::vector<ObservableRow> rows = history.Rows();
    ASSERT_EQ(history.LastStep(), c.cut);
    for (std::size_t i = 1; i < rows.size(); ++i) ASSERT_LT(rows[i - 1].step, rows[i].step);
    EXPECT_LE(rows.size(), c.limit + 1);
    for (const Curve curve : AllCurves) {
        std::optional<Extended> low, high, keptLow, keptHigh;
        for (std::int64_t step = 0; step <= c.cut; ++step) {
            const auto v = CurveValue(all[std::size_t(step)], curve);
            if (v && (!low || *v < *low)) low = v;
            if (v && (!high || *v > *high)) high = v;
        }
        for (const ObservableRow& row : rows) {
            const auto v = CurveValue(row, curve);
            if (v && (!keptLow || *v < *keptLow)) keptLow = v;
            if (v && (!keptHigh || *v > *keptHigh)) keptHigh = v;
        }
        EXPECT_EQ(keptLow, low) << static_cast<int>(curve);
        EXPECT_EQ(keptHigh, high) << static_cast<int>(curve);
    }
    if (c.rows <= static_cast<std::int64_t>(c.limit)) {
        const std::vector<ObservableRow> expected = stopped.Rows();
        ASSERT_EQ(rows.size(), expected.size());
        for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].step, expected[i].step);
    }
}

INSTANTIATE_TEST_SUITE_P(Cuts, HistoryCutAfter,
                         ::testing::Values(CutCase{"BelowTheLimit", 64, 50, 20},
                                           CutCase{"AtTheFirstRow", 64, 50, 0},
                                           CutCase{"InTheOpenBucket", 64, 3000, 2990},
                                           CutCase{"InAnEarlyBucket", 64, 3000, 333},
                                           CutCase{"AtABucketsEnd", 64, 4096, 2047},
                                           CutCase{"AfterMerges", 16, 20000, 12345}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ObservableHistory, CuttingAfterTheLastRowOrBeforeTheFirstLeavesNothingToAdd) {
    ObservableHistory history(16);
    for (std::int64_t step = 10; step < 100; ++step) history.Add(CalmRow(step));
    EXPECT_FALSE(history.CutAfter(99));
    EXPECT_EQ(history.LastStep(), 99);
    EXPECT_FALSE(history.CutAfter(5));
    EXPECT_TRUE(history.Empty());
}

TEST(ObservableHistory, ClearStartsAfresh) {
    ObservableHistory history(16);
    for (std::int64_t step = 0; step < 100; ++step) history.Add(CalmRow(step));
    history.Clear();
    EXPECT_TRUE(history.Empty());
    EXPECT_FALSE(history.LastStep().has_value());
    history.Add(CalmRow(5));
    ASSERT_EQ(history.Rows().size(), 1u);
    EXPECT_EQ(history.Rows()[0].step, 5);
    EXPECT_EQ(history.RowsPerBucket(), 1);
}


// ------------------------------------------------------------------ what the charts draw

// The points a chart of `columns` columns must show of these rows: per column of the given span,
// the first row with the lowest value and the first with the highest, in step order.
std::vector<CurvePoint> ExpectedPoints(const std::vector<ObservableRow>& rows, Curve curve, std::int64_t span) {
    std::vector<CurvePoint> points;
    std::optional<std::int64_t> column;
    CurvePoint low, high;
    const auto flush = [&] {
        if (!column) return;
        if (low.step == high.step) {
            points.push_back(low);
        } else {
            points.push_back(low.step < high.step ? low : high);
            points.push_back(low.step < high.step ? high : low);
        }
    };
    for (const ObservableRow& row : rows) {
        const std::optional<Extended> value = CurveValue(row, curve);
        if (!value || !std::isfinite(*value)) continue;
        const std::int64_t index = (row.step - rows.front().step) / span;
        const CurvePoint point{row.step, *value};
        if (column != index) {
            flush();
            column = index;
            low = high = point;
            continue;
        }
        if (*value < low.value) low = point;
        if (*value > high.value) high = point;
    }
    flush();
    return points;
}

bool SamePoints(const std::vector<CurvePoint>& a, const std::vector<CurvePoint>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const CurvePoint& p, const CurvePoint& q) {
               return p.step == q.step && SameBits(p.value, q.value);
           });
}

// While the rows fit in the columns, each is a column of its own: every row is a point.
TEST(PlotColumns, UpToTheColumnCountEveryRowIsAPoint) {
    PlotColumns columns(50);
    for (std::int64_t step = 7; step < 57; ++step) columns.Add(CalmRow(step));
    EXPECT_EQ(columns.StepsPerColumn(), 1);
    EXPECT_EQ(columns.FirstStep(), 7);
    EXPECT_EQ(columns.LastStep(), 56);
    for (const Curve curve : AllCurves) {
        const std::vector<CurvePoint>& points = columns.Points(curve);
        ASSERT_EQ(points.size(), 50u);
        for (std::size_t i = 0; i < points.size(); ++i) EXPECT_EQ(points[i].step, 7 + std::int64_t(i));
    }
    columns.Add(CalmRow(57));
    EXPECT_EQ(columns.StepsPerColumn(), 2);
}

// A random run with spikes, missing and non-finite values: after every few rows each curve holds
// exactly the extremes of each column, at most two points per column, the column span the
// smallest power of two that holds the run; and a chart that took only the points from the first
// changed one on holds the same points as the columns.
TEST(PlotColumns, EachColumnHoldsItsExtremesAndTheChangesRebuildTheCurve) {
    std::mt19937_64 rng(2024);
    std::uniform_real_distribution<double> unit(0, 1);
    constexpr int Columns = 37;
    PlotColumns columns(Columns);
    std::vector<ObservableRow> rows;
    std::array<std::vector<CurvePoint>, std::size(AllCurves)> charts;
    int doublings = 0;
    std::int64_t span = 1;
    for (std::int64_t step = 100; step < 6100; ++step) {
        const double draw = unit(rng);
        std::optional<Extended> distance = unit(rng);
        if (draw < 0.05) distance = std::nullopt;
        if (draw > 0.99) distance = std::numeric_limits<Extended>::infinity();
        const Extended energy = draw > 0.998 ? 1000 : unit(rng);
        rows.push_back(Row(step, energy, unit(rng) < 0.5 ? 1 : unit(rng), static_cast<int>(unit(rng) * 3), distance));
        columns.Add(rows.back());
        doublings += columns.StepsPerColumn() != span;
        span = columns.StepsPerColumn();
        if (unit(rng) < 0.3) continue;
        EXPECT_LT((step - 100) / span, Columns);
        if (span > 1) {
            EXPECT_GE((step - 100) / (span / 2), Columns) << "the span is larger than it needs to be";
        }
        for (const Curve curve : AllCurves) {
            const std::vector<CurvePoint>& points = columns.Points(curve);
            ASSERT_TRUE(SamePoints(points, ExpectedPoints(rows, curve, span))) << "step " << step;
            ASSERT_LE(points.size(), 2u * Columns);
            std::vector<CurvePoint>& chart = charts[static_cast<std::size_t>(curve)];
            const std::size_t from = columns.FirstChanged(curve);
            ASSERT_LE(from, std::min(chart.size(), points.size()));
            chart.resize(from);
            chart.insert(chart.end(), points.begin() + std::ptrdiff_t(from), points.end());
        }
        columns.Taken();
        for (const Curve curve : AllCurves) ASSERT_EQ(columns.FirstChanged(curve), columns.Points(curve).size());
    }
    EXPECT_GE(doublings, 7);
    for (const Curve curve : AllCurves)
        EXPECT_TRUE(SamePoints(charts[static_cast<std::size_t>(curve)], columns.Points(curve)));
}

// Between two doublings a row changes at most the last column: one that brings no new extreme
// changes nothing, a new extreme changes the last column's points only, and a doubling all.
TEST(PlotColumns, OnlyTheLastColumnChangesBetweenDoublings) {
    PlotColumns columns(4);
    for (std::int64_t step = 0; step < 8; ++step) columns.Add(Row(step, 5, 5, 5, 5));
    ASSERT_EQ(columns.StepsPerColumn(), 2);
    const std::size_t size = columns.Points(Curve::KineticEnergy).size();
    ASSERT_EQ(size, 4u);
    columns.Taken();
    // Steps 0 to 7 fill four columns of two: step 8 would begin a fifth, and doubles them.
    columns.Add(Row(8, 5, 5, 5, 5));
    EXPECT_EQ(columns.StepsPerColumn(), 4);
    EXPECT_EQ(columns.FirstChanged(Curve::KineticEnergy), 0u);
    columns.Taken();
    columns.Add(Row(9, 5, 5, 5, 5));  // nothing new in the last column
    for (const Curve curve : AllCurves) EXPECT_EQ(columns.FirstChanged(curve), columns.Points(curve).size());
    // A new highest energy in the last column, which began at step 8: its first point stays, its
    // second is new.
    columns.Add(Row(10, 7, 5, 5, 5));
    const std::vector<CurvePoint>& energy = columns.Points(Curve::KineticEnergy);
    ASSERT_EQ(energy.size(), 4u);
    EXPECT_EQ(columns.FirstChanged(Curve::KineticEnergy), 3u);
    EXPECT_EQ(energy[2].step, 8);
    EXPECT_EQ(energy[3].step, 10);
    EXPECT_EQ(columns.FirstChanged(Curve::Momentum), columns.Points(Curve::Momentum).size());
    // A new lowest energy after the highest: the column's first point becomes the highest.
    columns.Taken();
    columns.Add(Row(11, 1, 5, 5, 5));
    ASSERT_EQ(energy.size(), 4u);
    EXPECT_EQ(columns.FirstChanged(Curve::KineticEnergy), 2u);
    EXPECT_EQ(energy[2].step, 10);
    EXPECT_EQ(energy[3].step, 11);
    columns.Reset(4);
    EXPECT_TRUE(columns.Empty());
    for (const Curve curve : AllCurves) EXPECT_TRUE(columns.Points(curve).empty());
}

}  // namespace
