#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/Observables.h"

// The observables that are drawn as curves against the step.
enum class Curve { KineticEnergy, Momentum, Live, MinDistance };
inline constexpr Curve AllCurves[] = {Curve::KineticEnergy, Curve::Momentum, Curve::Live, Curve::MinDistance};

// A curve's value in a row; none where the value does not exist.
std::optional<Extended> CurveValue(const ObservableRow& row, Curve curve);

// The rows of a whole run in bounded memory. Rows are grouped into buckets of equal count, and of
// each bucket only the rows that hold some curve's smallest or largest value are kept, so that
// spikes survive. Whenever more than the limit are kept, the buckets double and merge in pairs,
// which keeps exactly the extremes of the merged buckets. The row added last is kept as well while
// it is the last, so that the curves reach the present.
class ObservableHistory {
public:
    static constexpr std::size_t DefaultLimit = 10000;

    explicit ObservableHistory(std::size_t limit = DefaultLimit);

    void Clear();
    void Add(const ObservableRow& row);

    // The kept rows in the order they were added.
    std::vector<ObservableRow> Rows() const;
    template <typename Visit>
    void ForEachRow(Visit&& visit) const {
        for (const ObservableRow& row : kept_) visit(row);
        for (const ObservableRow& row : open_) visit(row);
        if (LatestIsExtra()) visit(*latest_);
    }
    std::size_t Count() const;
    bool Empty() const { return Count() == 0; }
    // How many added rows each bucket stands for.
    std::int64_t RowsPerBucket() const { return rowsPerBucket_; }
    // The step of the row added last.
    std::optional<std::int64_t> LastStep() const;

private:
    // The latest row, unless it is kept anyway.
    bool LatestIsExtra() const;
    void CloseOpenBucket();
    void MergeBuckets();

    std::size_t limit_;
    std::int64_t rowsPerBucket_ = 1;
    std::vector<ObservableRow> kept_;           // the closed buckets, one after another
    std::vector<std::size_t> bucketEnds_;       // where each closed bucket ends in kept_
    std::vector<ObservableRow> open_;           // the bucket being filled
    std::int64_t openCount_ = 0;                // rows added to it
    std::optional<ObservableRow> latest_;
};
