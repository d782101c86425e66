/*
 * Reduces the rows of a run to each curve's lowest and highest point per column, for charts of a
 * fixed width. Add places each row's step in a column counted from the first step, doubling the
 * columns' span until it fits, then hands each finite curve value to Place. Place opens a new
 * column or updates the last one and rebuilds only that column's points. Taken marks every point
 * as drawn, and firstChanged then records the first point that Place or DoubleColumns altered
 * since.
 */
#include "core/PlotColumns.h"

#include <algorithm>
#include <cmath>

namespace {

// A column's points in step order: one when its lowest and highest value are one row.
void AppendPoints(std::vector<CurvePoint>& points, const CurvePoint& low, const CurvePoint& high) {
    // Equal steps mean one row holds both extremes, as in a column that has had one row only, so
    // it is drawn once.
    if (low.step == high.step) {
        points.push_back(low);
    } else if (low.step < high.step) {
        points.push_back(low);
        points.push_back(high);
    } else {
        points.push_back(high);
        points.push_back(low);
    }
}

}  // namespace

// columns_ is set before Reset, which raises the count to at least 1, so 0 or a negative count
// gives one column.
PlotColumns::PlotColumns(int columns) : columns_(1) { Reset(columns); }

void PlotColumns::Reset(int columns) {
    columns_ = std::max(1, columns);
    rows_ = 0;
    firstStep_ = lastStep_ = 0;
    stepsPerColumn_ = 1;
    for (Track& track : tracks_) track = Track{};
}

void PlotColumns::Add(const ObservableRow& row) {
    if (rows_ == 0) firstStep_ = row.step;
    ++rows_;
    lastStep_ = row.step;
    // A row before the first step counts as offset 0 and falls into the first column.
    const std::int64_t offset = std::max<std::int64_t>(row.step - firstStep_, 0);
    while (offset / stepsPerColumn_ >= columns_) DoubleColumns();
    const std::int64_t index = offset / stepsPerColumn_;
    for (const Curve curve : AllCurves) {
        const std::optional<Extended> value = CurveValue(row, curve);
        // Each curve has its own track, indexed by its enum value; a missing or non-finite value
        // leaves that track untouched.
        if (value && std::isfinite(*value)) Place(tracks_[static_cast<std::size_t>(curve)], *value, row.step, index);
    }
}

void PlotColumns::Taken() {
    // A firstChanged equal to the size means no point has changed.
    for (Track& track : tracks_) track.firstChanged = track.points.size();
}

// Only a new lowest or highest value changes a column (the first of equal ones stays).
void PlotColumns::Place(Track& track, Extended value, std::int64_t step, std::int64_t index) {
    const CurvePoint point{step, value};
    // An index beyond the last column opens a new column with the row as both its lowest and
    // highest; any other index updates the last column.
    const bool added = track.columns.empty() || track.columns.back().index < index;
    if (added) {
        track.columns.push_back(Column{index, point, point});
        track.lastColumnPoints = track.points.size();
    } else {
        Column& last = track.columns.back();
        const bool lower = value < last.low.value, higher = value > last.high.value;
        // A value equal to a current extreme changes nothing, so the first of equal ones is kept.
        if (!lower && !higher) return;
        if (lower) last.low = point;
        if (higher) last.high = point;
    }
    // The column's points that stay as they were are no change.
    const CurvePoint before = track.points.size() > track.lastColumnPoints ? track.points[track.lastColumnPoints] : point;
    const bool firstStays = !added && before.step == std::min(track.columns.back().low.step, track.columns.back().high.step);
    track.points.resize(track.lastColumnPoints);
    AppendPoints(track.points, track.columns.back().low, track.columns.back().high);
    // firstChanged only moves down until Taken resets it, so the changes of several Adds add up.
    track.firstChanged = std::min(track.firstChanged, track.lastColumnPoints + (firstStays ? 1 : 0));
}

void PlotColumns::DoubleColumns() {
    stepsPerColumn_ *= 2;
    for (Track& track : tracks_) {
        std::vector<Column> merged;
        merged.reserve(track.columns.size() / 2 + 1);
        for (const Column& column : track.columns) {
            // Halving every index merges pairs: columns 4 and 5 become column 2, and strict
            // comparisons keep the earlier column's extreme on ties.
            const std::int64_t index = column.index / 2;
            if (merged.empty() || merged.back().index != index) {
                merged.push_back(Column{index, column.low, column.high});
                continue;
            }
            Column& pair = merged.back();
            if (column.low.value < pair.low.value) pair.low = column.low;
            if (column.high.value > pair.high.value) pair.high = column.high;
        }
        track.columns = std::move(merged);
        // Every point is rebuilt, so firstChanged goes to 0 and lastColumnPoints ends at the start
        // of the last column's points.
        track.points.clear();
        for (const Column& column : track.columns) {
            track.lastColumnPoints = track.points.size();
            AppendPoints(track.points, column.low, column.high);
        }
        track.firstChanged = 0;
    }
}
