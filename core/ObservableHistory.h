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
// which keeps exactly the extremes of the merged buckets. The row added last stands apart until
// the next one comes, so that the curves reach the present and a change of the state shown can
// take its place.
class ObservableHistory {
public:
    static constexpr std::size_t DefaultLimit = 10000;

    explicit ObservableHistory(std::size_t limit = DefaultLimit);

    void Clear();
    void Add(const ObservableRow& row);
    // The row added last gives way to this one, of the same step; false when there is none such.
    bool ReplaceLast(const ObservableRow& row);
    // Takes away every row of a step after `step`. The rows kept of a bucket are the extremes of
    // all its rows: a bucket cut short lost rows that may be extremes of its first part. So the
    // whole bucket goes, and the answer is the step from which its rows up to `step` are to be
    // added again, in order; none when nothing is left to add (no row of a later step, or none
    // from `step` back).
    std::optional<std::int64_t> CutAfter(std::int64_t step);

    // The kept rows in the order they were added.
    std::vector<ObservableRow> Rows() const;
    template <typename Visit>
    void ForEachRow(Visit&& visit) const {
        for (const ObservableRow& row : kept_) visit(row);
        for (const ObservableRow& row : open_) visit(row);
        if (latest_) visit(*latest_);
    }
    std::size_t Count() const;
    bool Empty() const { return Count() == 0; }
    // How many added rows each bucket stands for.
    std::int64_t RowsPerBucket() const { return rowsPerBucket_; }
    // The step of the row added last.
    std::optional<std::int64_t> LastStep() const;

private:
    // Puts a row into the buckets.
    void Keep(const ObservableRow& row);
    void CloseOpenBucket();
    void MergeBuckets();

    std::size_t limit_;
    std::int64_t rowsPerBucket_ = 1;
    std::vector<ObservableRow> kept_;           // the closed buckets, one after another
    std::vector<std::size_t> bucketEnds_;       // where each closed bucket ends in kept_
    std::vector<std::int64_t> bucketFirsts_;    // the step of each closed bucket's first row
    std::vector<ObservableRow> open_;           // the bucket being filled
    std::int64_t openCount_ = 0;                // rows added to it
    std::int64_t openFirst_ = 0;                // the step of its first row, while it has one
    std::optional<ObservableRow> latest_;       // not in a bucket yet
};
