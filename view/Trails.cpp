/*
 * Keeps a ring of past display points for the live mivons and draws them as fading lines. Record
 * and RecordNow go through Put, which fills the ring and then overwrites the oldest sample. At
 * turns an age index into a ring index. DrawTrails walks each slot's samples from oldest to
 * newest. RebuildTrails makes the ring afresh by replaying the timeline from the start that
 * TrailsFrom picks, and TrailsHold tells whether the ring already held covers that start.
 */
#include "view/Trails.h"

#include <algorithm>

#include "view/Camera.h"

namespace {

// Distinct on black and apart from the mivons' lime.
constexpr Rgb Palette[] = {
    {230, 25, 75},   {255, 225, 25},  {0, 130, 200},   {245, 130, 48},  {145, 30, 180},  {70, 240, 240},
    {240, 50, 230},  {250, 190, 212}, {0, 128, 128},   {220, 190, 255}, {170, 110, 40},  {255, 250, 200},
    {128, 0, 0},     {128, 128, 0},   {255, 215, 180}, {128, 128, 128},
};
// Derived from the array, so adding colours changes the wrap in TrailColour.
constexpr int PaletteSize = static_cast<int>(sizeof Palette / sizeof Palette[0]);

// The colour scaled by part / whole, 0 < part <= whole.
Rgb Faded(Rgb colour, std::size_t part, std::size_t whole) {
    // Multiplies before dividing, in size_t, so nothing is lost to an early fraction: 200 * 3 / 5
    // = 120.
    const auto scale = [&](std::uint8_t c) { return static_cast<std::uint8_t>(c * part / whole); };
    return Rgb{scale(colour.red), scale(colour.green), scale(colour.blue)};
}

}  // namespace

// Only the indices are reset; old samples stay in the ring but At cannot reach them.
void TrailHistory::Clear() {
    first_ = 0;
    count_ = 0;
}

// A step count of 0 or below becomes 1, so Record never takes a remainder by zero.
void TrailHistory::SetInterval(std::int64_t steps) { interval_ = std::max<std::int64_t>(steps, 1); }

void TrailHistory::Record(const SimState& sim, std::int64_t step) {
    if (step % interval_ == 0) Put(sim, step);
}

void TrailHistory::RecordNow(const SimState& sim) { Put(sim, sim.StepCount); }

// Drops from the newest end only, stopping at the first sample at or before `step`.
void TrailHistory::CutAfter(std::int64_t step) {
    while (count_ > 0 && At(count_ - 1).step > step) --count_;
}

// While there is room it writes one past the newest. Once full it overwrites the oldest and moves
// first_ on: with first_ = 5 it writes ring_[5], and At(0) becomes ring_[6].
void TrailHistory::Put(const SimState& sim, std::int64_t step) {
    Sample* sample = nullptr;
    if (count_ < Capacity) {
        sample = &ring_[(first_ + count_) % Capacity];
        ++count_;
    } else {
        sample = &ring_[first_];
        first_ = (first_ + 1) % Capacity;
    }
    sample->step = step;
    sample->x = sim.ViewX;
    sample->y = sim.ViewY;
    sample->z = sim.ViewZ;
    const int slots = SlotsInUse(sim);
    // Sets every flag, entry 0 and the slots past SlotsInUse included, so no flag of the
    // overwritten sample survives.
    for (int i = 0; i <= MaxSlots; ++i) sample->live[i] = i >= 1 && i <= slots && sim.Gravon[i] != 0;
}

// k counts from the oldest: with first_ = 150, At(60) reads ring_[10].
const TrailHistory::Sample& TrailHistory::At(std::size_t k) const { return ring_[(first_ + k) % Capacity]; }

// The double remainder keeps slots 0 and below in range. With 16 colours slot 1 gets 0, slot 17
// gets 0 again, and slot 0 gets 15.
Rgb TrailColour(int slot) { return Palette[((slot - 1) % PaletteSize + PaletteSize) % PaletteSize]; }

void DrawTrails(const TrailHistory& trails, const SimState& sim, const ViewState& view, Canvas& canvas,
                std::int64_t upToStep) {
    const RotationMatrix r = MivonsRotation(view);
    std::size_t count = trails.Count();
    while (count > 0 && trails.At(count - 1).step > upToStep) --count;
    const int slots = SlotsInUse(sim);
    for (int i = 1; i <= slots; ++i) {
        if (!sim.Gravon[i]) continue;
        const Rgb colour = TrailColour(i);
        // From the oldest sample on, each stretch fades in by its age; a gap in the slot's life
        // breaks the line.
        bool penDown = false;
        // Sample 0 only sets the pen down. With count = 4, the stretch ending at sample 1 is drawn
        // at 2/5 strength and the one ending at sample 3 at 4/5.
        for (std::size_t k = 0; k < count; ++k) {
            const TrailHistory::Sample& s = trails.At(k);
            if (!s.live[i]) {
                penDown = false;
                continue;
            }
            const auto [x, y] = ProjectModelPoint(view, r, s.x[i], s.y[i], s.z[i]);
            if (penDown) {
                canvas.LineTo(x, y, Faded(colour, k + 1, count + 1));
            } else {
                canvas.MoveTo(x, y);
                penDown = true;
            }
        }
        // A slot that is not live in the newest sample kept gets no line to where it is now.
        if (!penDown) continue;
        const auto [x, y] = ProjectModelPoint(view, r, sim.ViewX[i], sim.ViewY[i], sim.ViewZ[i]);
        canvas.LineTo(x, y, colour);
    }
}

namespace {

// The first step whose sample trails along the timeline hold at `step`: the history's first, or a
// multiple of the interval.
StepNumber TrailsFrom(StepNumber interval, const Timeline& timeline, StepNumber step) {
    // The ring's oldest sample: Capacity multiples of the interval back from the newest.
    const StepNumber newest = step / interval * interval;
    // With interval 100 and step 30050, newest is 30000, oldest is 10100, and reach rounds 10050
    // up to 10100.
    const StepNumber oldest = newest - static_cast<StepNumber>(TrailHistory::Capacity - 1) * interval;
    const StepNumber reach = (step - TrailReplayReach + interval - 1) / interval * interval;
    const StepNumber from = std::max(oldest, reach);
    // A start at or before the timeline's first step moves to that step, which RebuildTrails
    // records whatever its number.
    return from <= timeline.FirstStep() ? timeline.FirstStep() : from;
}

}  // namespace

bool TrailsHold(const TrailHistory& trails, StepNumber heldUpTo, const Timeline& timeline, StepNumber step) {
    // The held samples are enough only if they reach `step` and begin no later than a rebuild
    // would.
    return trails.Count() > 0 && step <= heldUpTo && trails.At(0).step <= TrailsFrom(trails.Interval(), timeline, step);
}

void RebuildTrails(TrailHistory& trails, const Timeline& timeline, StepNumber step, ThreadedAccelerations* team) {
    trails.Clear();
    const StepNumber from = TrailsFrom(trails.Interval(), timeline, step);
    TimelineWalker walker(team);
    // If the walker cannot start there, the trails stay empty.
    if (!walker.StartAt(timeline, from)) return;
    if (from == timeline.FirstStep()) {
        trails.RecordNow(walker.State());
    } else {
        // `from` is a multiple of the interval here, so this always records.
        trails.Record(walker.State(), from);
    }
    while (walker.State().StepCount < step && walker.Next(timeline)) trails.Record(walker.State(), walker.State().StepCount);
}
