/*
 * Keeps a bounded history of observable rows. The newest row is held apart in latest_ so
 * ReplaceLast can overwrite it; the row it displaces goes into an open bucket that keeps only rows
 * holding some curve's extreme. A bucket closes after rowsPerBucket_ rows and moves into kept_,
 * with bucketEnds_ and bucketFirsts_ recording where it ends and its first step. When kept and
 * open rows exceed the limit, neighbouring buckets merge in pairs and rowsPerBucket_ doubles.
 * CutAfter trims back to a bucket boundary and returns the step to recompute from.
 */
#include "core/ObservableHistory.h"

#include <algorithm>
#include <cmath>

namespace {

// Too few rows could not even hold the extremes of one bucket.
constexpr std::size_t SmallestLimit = 16;

// Keeps, in place and in their order, the rows of a bucket that hold a curve's smallest or largest
// value, the first of equal ones. It runs after every step of a run: nothing is allocated once
// the marks have grown to the largest bucket.
void KeepExtremes(std::vector<ObservableRow>& rows) {
    // Zero or one row is already its own extremes.
    if (rows.size() <= 1) return;
    // Reused across calls: assign reallocates only when a larger bucket comes.
    thread_local std::vector<unsigned char> keep;
    keep.assign(rows.size(), 0);
    for (const Curve curve : AllCurves) {
        std::optional<std::size_t> lowest, highest;
        Extended low = 0, high = 0;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const std::optional<Extended> value = CurveValue(rows[i], curve);
            // Missing and NaN values are skipped; rows that mark nothing for any curve are all
            // dropped.
            if (!value || std::isnan(*value)) continue;
            // Strict comparisons keep the first of equal values: values 3, 1, 1 mark row 1 as
            // lowest.
            if (!lowest || *value < low) lowest = i, low = *value;
            if (!highest || *value > high) highest = i, high = *value;
        }
        if (lowest) keep[*lowest] = 1;
        if (highest) keep[*highest] = 1;
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!keep[i]) continue;
        // Kept rows move forward in place, their order unchanged.
        if (kept != i) rows[kept] = rows[i];
        ++kept;
    }
    rows.resize(kept);
}

}  // namespace

std::optional<Extended> CurveValue(const ObservableRow& row, Curve curve) {
    switch (curve) {
        case Curve::KineticEnergy: return row.values.kineticEnergy;
        case Curve::Momentum: return row.values.momentumLength;
        case Curve::Live: return static_cast<Extended>(row.values.live);
        case Curve::MinDistance: return row.values.minDistance;
    }
    return std::nullopt;
}

// A limit below 16 is raised to 16.
ObservableHistory::ObservableHistory(std::size_t limit) : limit_(std::max(limit, SmallestLimit)) {}

void ObservableHistory::Clear() {
    rowsPerBucket_ = 1;
    kept_.clear();
    bucketEnds_.clear();
    bucketFirsts_.clear();
    open_.clear();
    openCount_ = 0;
    latest_.reset();
}

void ObservableHistory::Add(const ObservableRow& row) {
    // A row enters the buckets only once a newer row arrives, so until then ReplaceLast can still
    // change it.
    if (latest_) Keep(*latest_);
    latest_ = row;
}

bool ObservableHistory::ReplaceLast(const ObservableRow& row) {
    // Only the row of the same step is replaced; otherwise nothing changes and false comes back.
    if (!latest_ || latest_->step != row.step) return false;
    latest_ = row;
    return true;
}

void ObservableHistory::Keep(const ObservableRow& row) {
    if (openCount_ == 0) openFirst_ = row.step;
    open_.push_back(row);
    KeepExtremes(open_);
    // openCount_ counts the rows that entered the bucket, not those its extremes left in open_.
    if (++openCount_ >= rowsPerBucket_) CloseOpenBucket();
    if (kept_.size() + open_.size() > limit_) MergeBuckets();
}

std::optional<std::int64_t> ObservableHistory::CutAfter(std::int64_t step) {
    if (!latest_ || latest_->step <= step) return std::nullopt;
    latest_.reset();
    // The first bucket that reaches beyond `step`, and with it every later one, goes.
    std::optional<std::int64_t> from;
    if (openCount_ > 0) {
        // Example: closed buckets start at 0, 4 and 8, and the open one at 12. Cutting after step
        // 9 drops the open bucket and the bucket from 8, and returns 8. If every bucket starts
        // after step, all rows go and no step is returned.
        if (openFirst_ <= step) from = openFirst_;
        open_.clear();
        openCount_ = 0;
    }
    std::size_t bucket = bucketFirsts_.size();
    if (!from) {
        while (bucket > 0 && bucketFirsts_[bucket - 1] > step) --bucket;
        if (bucket > 0) from = bucketFirsts_[--bucket];
    }
    const std::size_t keptRows = bucket == 0 ? 0 : bucketEnds_[bucket - 1];
    kept_.resize(keptRows);
    bucketEnds_.resize(bucket);
    bucketFirsts_.resize(bucket);
    return from;
}

void ObservableHistory::CloseOpenBucket() {
    // bucketEnds_ holds each bucket's end offset into kept_.
    kept_.insert(kept_.end(), open_.begin(), open_.end());
    bucketEnds_.push_back(kept_.size());
    bucketFirsts_.push_back(openFirst_);
    open_.clear();
    openCount_ = 0;
}

void ObservableHistory::MergeBuckets() {
    // Repeats, since one halving may not be enough, until the rows fit or no closed bucket is
    // left.
    while (kept_.size() + open_.size() > limit_ && !bucketEnds_.empty()) {
        const std::int64_t closedRows = rowsPerBucket_;
        rowsPerBucket_ *= 2;
        std::vector<ObservableRow> merged;
        std::vector<std::size_t> ends;
        std::vector<std::int64_t> firsts;
        std::size_t begin = 0, bucket = 0;
        // Buckets 0 and 1, 2 and 3, and so on become one, reduced to their extremes and keeping
        // the earlier bucket's first step.
        for (; bucket + 1 < bucketEnds_.size(); bucket += 2) {
            const std::size_t end = bucketEnds_[bucket + 1];
            std::vector<ObservableRow> extremes(kept_.begin() + begin, kept_.begin() + end);
            KeepExtremes(extremes);
            merged.insert(merged.end(), extremes.begin(), extremes.end());
            ends.push_back(merged.size());
            firsts.push_back(bucketFirsts_[bucket]);
            begin = end;
        }
        // An odd bucket out is the first half of the bucket being filled.
        if (bucket < bucketEnds_.size()) {
            // The odd bucket out had been full, so its closedRows are added to the count. For
            // example, going from 4 to 8 rows per bucket with 2 open rows leaves 6 counted of 8.
            std::vector<ObservableRow> rows(kept_.begin() + begin, kept_.end());
            rows.insert(rows.end(), open_.begin(), open_.end());
            KeepExtremes(rows);
            open_ = std::move(rows);
            openCount_ += closedRows;
            openFirst_ = bucketFirsts_[bucket];
        }
        kept_ = std::move(merged);
        bucketEnds_ = std::move(ends);
        bucketFirsts_ = std::move(firsts);
    }
}

// The count includes the held latest row.
std::size_t ObservableHistory::Count() const { return kept_.size() + open_.size() + (latest_ ? 1 : 0); }

std::vector<ObservableRow> ObservableHistory::Rows() const {
    std::vector<ObservableRow> rows;
    rows.reserve(Count());
    ForEachRow([&rows](const ObservableRow& row) { rows.push_back(row); });
    return rows;
}

std::optional<std::int64_t> ObservableHistory::LastStep() const {
    if (!latest_) return std::nullopt;
    return latest_->step;
}
