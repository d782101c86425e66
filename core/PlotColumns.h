#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/ObservableHistory.h"

// A point of a curve as a chart draws it.
struct CurvePoint {
    std::int64_t step = 0;
    Extended value = 0;
};

// What the charts draw of a run: the steps from the first row on are cut into a fixed number of
// columns of equal length, and each curve keeps, per column, the row with its lowest value and
// the row with its highest (the first of equal ones), in step order. Every row is added, so a
// spike survives to the bit. A chart with one column per two pixels across thus draws at most one
// point per pixel, however long the run.
//
// A column first spans one step; when a row lies beyond the last column, the columns double their
// span and merge in pairs. Between two merges only the last column changes, and new ones are
// added after it, so each curve tells from which point on it changed since the charts last took
// its points.
class PlotColumns {
public:
    explicit PlotColumns(int columns = 1);

    // Forgets every row and cuts the steps into `columns` columns (at least 1) from now on.
    void Reset(int columns);
    void Add(const ObservableRow& row);

    int Columns() const { return columns_; }
    bool Empty() const { return rows_ == 0; }
    // The steps of the first and the last row added; 0 while empty.
    std::int64_t FirstStep() const { return firstStep_; }
    std::int64_t LastStep() const { return lastStep_; }
    // How many steps each column spans (a power of two).
    std::int64_t StepsPerColumn() const { return stepsPerColumn_; }

    // A curve's points; rows where its value is missing or not finite have none.
    const std::vector<CurvePoint>& Points(Curve curve) const { return Of(curve).points; }
    // The first point of the curve that changed since the last Taken(); its size when none did.
    std::size_t FirstChanged(Curve curve) const { return Of(curve).firstChanged; }
    // The charts hold every point as it is now.
    void Taken();

private:
    struct Column {
        std::int64_t index = 0;  // from the first step, in columns
        CurvePoint low, high;
    };
    struct Track {
        std::vector<Column> columns;
        std::vector<CurvePoint> points;
        std::size_t lastColumnPoints = 0;  // where the last column's points begin
        std::size_t firstChanged = 0;
    };
    const Track& Of(Curve curve) const { return tracks_[static_cast<std::size_t>(curve)]; }
    void DoubleColumns();
    static void Place(Track& track, Extended value, std::int64_t step, std::int64_t index);

    int columns_;
    std::int64_t rows_ = 0;
    std::int64_t firstStep_ = 0, lastStep_ = 0;
    std::int64_t stepsPerColumn_ = 1;
    std::array<Track, std::size(AllCurves)> tracks_;
};
