#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/Global.h"
#include "core/ThreadedAccelerations.h"
#include "core/Timeline.h"
#include "view/Canvas.h"
#include "view/ViewState.h"

// Where each live mivon was: its display point at every K-th step, the last Capacity of them.
// The points are model coordinates, so the trails turn and zoom with the view.
class TrailHistory {
public:
    static constexpr std::int64_t DefaultInterval = 100;
    static constexpr std::size_t Capacity = 200;

    struct Sample {
        std::int64_t step = 0;
        SlotValues x{}, y{}, z{};
        SlotFlags live{};
    };

    void Clear();
    // Every `steps` steps; at least 1.
    void SetInterval(std::int64_t steps);
    std::int64_t Interval() const { return interval_; }

    // Records the state of a step whose number is a multiple of the interval; other steps are
    // skipped. Once full, the oldest sample gives way.
    void Record(const SimState& sim, std::int64_t step);
    // Records the state whatever its step (its StepCount): the start of the trails.
    void RecordNow(const SimState& sim);
    // Forgets the samples of the steps after `step`, as when a run goes on from there instead.
    void CutAfter(std::int64_t step);

    std::size_t Count() const { return count_; }
    // Sample k, from 0 (the oldest) to Count() - 1 (the newest).
    const Sample& At(std::size_t k) const;

private:
    void Put(const SimState& sim, std::int64_t step);

    std::vector<Sample> ring_ = std::vector<Sample>(Capacity);
    std::size_t first_ = 0;
    std::size_t count_ = 0;
    std::int64_t interval_ = DefaultInterval;
};

// The colour of a slot's trail: a fixed palette, neighbouring slots in different colours.
Rgb TrailColour(int slot);

// Each live mivon's trail as lines from its oldest sample to its display point now, turned by the
// view angles; older stretches fade towards black. Slots that are not live now have no trail.
// Samples of steps after `upToStep` are left out: going back along a run, the trails end at the
// step shown.
void DrawTrails(const TrailHistory& trails, const SimState& sim, const ViewState& view, Canvas& canvas,
                std::int64_t upToStep = INT64_MAX);

// The most steps replayed to make trails afresh: the reach of a full ring at the usual interval.
inline constexpr StepNumber TrailReplayReach = StepNumber{TrailHistory::Capacity} * TrailHistory::DefaultInterval;

// The samples that trails recorded along the timeline hold at `step`: those of the steps up to it,
// as many as the ring holds but from at most TrailReplayReach steps back, and from the history's
// first step, which starts the trails as a run's start does. Made by replaying the timeline.
void RebuildTrails(TrailHistory& trails, const Timeline& timeline, StepNumber step, ThreadedAccelerations* team);
// Whether trails that hold every sample of the steps up to `heldUpTo` hold those that
// RebuildTrails would make for `step`.
bool TrailsHold(const TrailHistory& trails, StepNumber heldUpTo, const Timeline& timeline, StepNumber step);
