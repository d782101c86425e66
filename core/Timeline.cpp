/*
 * Keeps one configuration's history as immutable shared checkpoints of the whole state plus an
 * ascending list of step events, and rebuilds any step by restoring the nearest checkpoint at or
 * before it and replaying with AdvanceOneStep. Recording calls must come at the last step, in run
 * order: RunStarted, then RecordStep and the Record calls per step, then RunEnded. Cutting the
 * tail moves its checkpoints and events into a kept branch that SwapBranch can bring back. After
 * each addition the memory budget is enforced by dropping the oldest branches, then by doubling
 * the periodic interval. Observers are told after every change, and FindDivergence and
 * TimelineWalker replay histories the same way a run makes them.
 */
#include "core/Timeline.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

// The most the interval grows to: far beyond any run, and far from overflowing.
constexpr StepNumber LongestInterval = StepNumber{1} << 40;

// Values move as their bytes: a NaN or an unnormal from a file must come back out unchanged.
void CopyValues(SlotValues& to, const SlotValues& from) { std::memcpy(to.data(), from.data(), sizeof to); }

// Compares entries 1 through MaxSlots on their first 10 bytes only, so bytes after the value
// cannot make equal values differ, and two NaNs with the same bits count as the same.
bool SameValues(const SlotValues& a, const SlotValues& b) {
    for (int k = 1; k <= MaxSlots; ++k)
        if (std::memcmp(&a[k], &b[k], 10) != 0) return false;
    return true;
}

// Compares one value on the same 10 bytes, for Dt and AnnDistance.
bool SameValue(const Extended& a, const Extended& b) { return std::memcmp(&a, &b, 10) == 0; }

}  // namespace

// Start and Change checkpoints are the only kinds kept for good, since no replay can make them
// again.
bool IsDroppable(CheckpointKind kind) {
    return kind == CheckpointKind::Periodic || kind == CheckpointKind::RunStart || kind == CheckpointKind::RunEnd;
}

// The two member-pointer tables are paired by index, so the i-th checkpoint array receives the
// i-th state array. Adding an array to one table without the other at the same position would mix
// values; the static_assert only checks their counts.
Checkpoint TakeCheckpoint(const SimState& sim, LawKind law, CheckpointKind kind) {
    Checkpoint c;
    c.step = sim.StepCount;
    c.kind = kind;
    c.law = law;
    std::memcpy(&c.Dt, &sim.Dt, sizeof c.Dt);
    std::memcpy(&c.AnnDistance, &sim.AnnDistance, sizeof c.AnnDistance);
    c.AnnOn = sim.AnnOn;
    c.Reserved = sim.FileRec.Reserved;
    for (std::size_t i = 0; i < std::size(StateArrays); ++i) CopyValues(c.*CheckpointArrays[i], sim.*StateArrays[i]);
    c.Gravon = sim.Gravon;
    return c;
}

// Writes back exactly what TakeCheckpoint took, StepCount included, so a following Replay numbers
// its steps from the checkpoint's step.
void RestoreCheckpoint(const Checkpoint& checkpoint, SimState& sim) {
    sim.StepCount = checkpoint.step;
    std::memcpy(&sim.Dt, &checkpoint.Dt, sizeof sim.Dt);
    std::memcpy(&sim.AnnDistance, &checkpoint.AnnDistance, sizeof sim.AnnDistance);
    sim.AnnOn = checkpoint.AnnOn;
    sim.FileRec.Reserved = checkpoint.Reserved;
    for (std::size_t i = 0; i < std::size(StateArrays); ++i) CopyValues(sim.*StateArrays[i], checkpoint.*CheckpointArrays[i]);
    sim.Gravon = checkpoint.Gravon;
}

// The kind is not compared, so a RunEnd checkpoint and a periodic one of the same state count as
// the same. The law and the flag bytes are compared as held.
bool SameState(const Checkpoint& a, const Checkpoint& b) {
    if (a.step != b.step || a.law != b.law || a.AnnOn != b.AnnOn || a.Reserved != b.Reserved ||
        a.Gravon != b.Gravon || !SameValue(a.Dt, b.Dt) || !SameValue(a.AnnDistance, b.AnnDistance))
        return false;
    for (const auto array : CheckpointArrays)
        if (!SameValues(a.*array, b.*array)) return false;
    return true;
}

// Each step is given its number before it is made, and StepCount moves on only after success. On a
// refusal, sim therefore stays at the last step made, and the fault is returned. For example, with
// StepCount 10 and last 13, steps 11, 12 and 13 are made. The sink is called only for steps with
// annihilations, and only when one is given.
std::optional<StepFault> Replay(SimState& sim, LawKind law, StepNumber last, ThreadedAccelerations* team,
                                const AnnihilationSink& annihilated) {
    Annihilations pairs;
    while (sim.StepCount < last) {
        const StepNumber next = sim.StepCount + 1;
        if (auto fault = AdvanceOneStep(sim, law, next, team, &pairs)) return fault;
        sim.StepCount = next;
        if (pairs.count > 0 && annihilated) annihilated(sim, pairs);
    }
    return std::nullopt;
}

// Rebuilds the fault a refusal event recorded, so that its Message can be compared with a replay's
// fault.
StepFault RefusalOf(const TimelineEvent& event) {
    StepFault fault;
    fault.kind = event.fault;
    fault.step = event.step;
    fault.first = event.first;
    fault.second = event.second;
    return fault;
}

// The index e runs once over all events, across every stretch, so each recorded event must be
// consumed in order by exactly one replayed annihilation or by the final refusal.
std::optional<Divergence> FindDivergence(const std::vector<Checkpoint>& checkpoints,
                                         const std::vector<TimelineEvent>& events, StepNumber lastStep,
                                         ThreadedAccelerations* team) {
    std::size_t e = 0;
    const auto nextEvent = [&]() -> const TimelineEvent* { return e < events.size() ? &events[e] : nullptr; };
    SimState sim;
    sim.SlotCount = MaxSlots;
    Annihilations pairs;
    for (std::size_t i = 0; i < checkpoints.size(); ++i) {
        const Checkpoint& from = checkpoints[i];
        // The stretch ends at the next checkpoint's step, or at lastStep for the last one. For
        // example, checkpoints at 0 and 32 with lastStep 50 give stretches 1..32 and 33..50.
        const StepNumber end = i + 1 < checkpoints.size() ? checkpoints[i + 1].step : lastStep;
        RestoreCheckpoint(from, sim);
        while (sim.StepCount < end) {
            const StepNumber step = sim.StepCount + 1;
            if (const auto fault = AdvanceOneStep(sim, from.law, step, team, &pairs))
                return Divergence{step, "the replay refuses the step: " + fault->Message()};
            sim.StepCount = step;
            // p and e advance together: the step's pairs must match the next events one for one,
            // in the order the step reported them.
            for (int p = 0; p < pairs.count; ++p, ++e) {
                const TimelineEvent* event = nextEvent();
                const auto& pair = pairs.pairs[static_cast<std::size_t>(p)];
                if (event == nullptr || event->step != step || event->kind != TimelineEvent::Kind::Annihilation ||
                    event->first != pair.first || event->second != pair.second)
                    return Divergence{step, "the replay annihilates mivons " + std::to_string(pair.first) + " and " +
                                                std::to_string(pair.second) + ", which the file does not record"};
            }
            // Any event still waiting at or before this step has no annihilation to match it, so
            // the file holds something the replay did not do.
            if (const TimelineEvent* event = nextEvent(); event != nullptr && event->step <= step)
                return Divergence{event->step, "the file records an event that the replay does not make"};
        }
        // Only a droppable next checkpoint is compared. A Start or Change checkpoint records a
        // state set by hand, which no replay reproduces, and the next stretch restarts from it
        // anyway.
        if (i + 1 < checkpoints.size() && IsDroppable(checkpoints[i + 1].kind) &&
            !SameState(TakeCheckpoint(sim, from.law, checkpoints[i + 1].kind), checkpoints[i + 1]))
            return Divergence{end, "the checkpoint differs from the replay"};
    }
    const TimelineEvent* event = nextEvent();
    if (event == nullptr) return std::nullopt;
    // After all stretches, the only event allowed to remain is one refusal, for the step right
    // after the last one, and it must be the very last event.
    if (event->kind == TimelineEvent::Kind::RefusedStep && event->step == sim.StepCount + 1 && e + 1 == events.size()) {
        // The step is made again without collecting pairs; a match needs a fault whose message
        // equals the recorded one.
        const auto fault = AdvanceOneStep(sim, checkpoints.back().law, event->step, team);
        if (fault && fault->Message() == RefusalOf(*event).Message()) return std::nullopt;
    }
    return Divergence{event->step, "the replay does not refuse the step as the file records"};
}

// ---------------------------------------------------------------------------------------------

Timeline::Timeline(TimelineLimits limits) : limits_(limits), interval_(std::max<StepNumber>(1, limits.firstInterval)) {}

template <typename Tell>
void Timeline::TellObservers(Tell tell) const {
    // Told at every step of a run: no copy of the list. An observer must not add or remove
    // observers while it is told.
    for (TimelineObserver* observer : observers_) tell(*observer);
}

// Observers are held as plain pointers and are not owned; adding one twice keeps a single entry.
void Timeline::AddObserver(TimelineObserver* observer) {
    if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) observers_.push_back(observer);
}

void Timeline::RemoveObserver(TimelineObserver* observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

std::size_t Timeline::CheckpointCost() {
    // The checkpoint, the shared pointer's control block beside it, and the pointer.
    return sizeof(Checkpoint) + 32 + sizeof(CheckpointPtr);
}

std::size_t Timeline::EventCost() { return sizeof(TimelineEvent); }

// Discarded branches are counted through running totals kept in step with each branch added or
// dropped. For example, 10 checkpoints and 4 events with no branches cost 10 CheckpointCost() plus
// 4 EventCost().
std::size_t Timeline::MemoryUsed() const {
    return (checkpoints_.size() + branchCheckpoints_) * CheckpointCost() + (events_.size() + branchEvents_) * EventCost();
}

// Branches are dropped one by one through DropBranch, so each observer hears BranchDropped for
// every branch. The interval returns to its first value, at least 1.
void Timeline::Clear() {
    while (!branches_.empty()) DropBranch(0);
    checkpoints_.clear();
    events_.clear();
    interval_ = std::max<StepNumber>(1, limits_.firstInterval);
    first_ = last_ = 0;
}

// An empty history fails too, because recording needs a checkpoint to build on.
void Timeline::RequireLastStep(const SimState& sim, const char* what) const {
    if (checkpoints_.empty() || sim.StepCount != last_)
        throw std::logic_error(std::string(what) + " away from the last step of the history");
}

// The start checkpoint fixes FirstStep. Thin never removes it, so CheckpointAtOrBefore finds a
// checkpoint for every step from FirstStep on.
void Timeline::Start(const SimState& sim, LawKind law) {
    Clear();
    first_ = last_ = sim.StepCount;
    checkpoints_.push_back(std::make_shared<const Checkpoint>(TakeCheckpoint(sim, law, CheckpointKind::Start)));
    TellObservers([&](TimelineObserver& o) { o.HistoryRestarted(*this); });
}

// The replaced pointer keeps the superseded checkpoint alive until observers have been told of it.
// Because the budget is enforced afterwards, a droppable checkpoint just added can be thinned away
// at once.
void Timeline::AddCheckpoint(Checkpoint checkpoint) {
    CheckpointPtr replaced;
    if (!checkpoints_.empty() && checkpoints_.back()->step == checkpoint.step) {
        // A droppable checkpoint adds nothing to the one there; a change supersedes it, and the
        // start of the history stays its start.
        if (IsDroppable(checkpoint.kind)) return;
        if (checkpoints_.back()->kind == CheckpointKind::Start) checkpoint.kind = CheckpointKind::Start;
        replaced = checkpoints_.back();
        checkpoints_.pop_back();
    }
    checkpoints_.push_back(std::make_shared<const Checkpoint>(std::move(checkpoint)));
    const CheckpointPtr added = checkpoints_.back();
    TellObservers([&](TimelineObserver& o) { o.CheckpointAdded(*this, added, replaced); });
    KeepWithinBudget();
}

// Events are appended without any check of order; callers supply them in ascending steps.
void Timeline::AddEvent(const TimelineEvent& event) {
    events_.push_back(event);
    TellObservers([&](TimelineObserver& o) { o.EventAdded(*this, event); });
    KeepWithinBudget();
}

// A law other than the one in force at the last step makes this a Change checkpoint, which is
// never dropped, so a replay from earlier checkpoints never crosses a law switch.
void Timeline::RunStarted(const SimState& sim, LawKind law) {
    RequireLastStep(sim, "a run started");
    const bool lawChanged = LawAfter(last_) != law;
    AddCheckpoint(TakeCheckpoint(sim, law, lawChanged ? CheckpointKind::Change : CheckpointKind::RunStart));
}

// A periodic checkpoint falls on step numbers that are multiples of the interval, not on counts
// since the last checkpoint: with interval 32, at steps 32, 64 and 96. It carries the law of the
// last checkpoint.
void Timeline::RecordStep(const SimState& sim) {
    if (checkpoints_.empty() || sim.StepCount != last_ + 1)
        throw std::logic_error("a step recorded that does not follow the last step of the history");
    last_ = sim.StepCount;
    TellObservers([&](TimelineObserver& o) { o.StepRecorded(*this); });
    if (last_ % interval_ == 0) AddCheckpoint(TakeCheckpoint(sim, checkpoints_.back()->law, CheckpointKind::Periodic));
}

// One event per pair, in the pairs' order, which is the order FindDivergence expects to match them
// in.
void Timeline::RecordAnnihilations(StepNumber step, const Annihilations& pairs) {
    for (int p = 0; p < pairs.count; ++p) {
        TimelineEvent event;
        event.kind = TimelineEvent::Kind::Annihilation;
        event.step = step;
        event.first = pairs.pairs[static_cast<std::size_t>(p)].first;
        event.second = pairs.pairs[static_cast<std::size_t>(p)].second;
        AddEvent(event);
    }
}

// The event's step is the number the refused step would have had, one past LastStep.
void Timeline::RecordRefusal(const StepFault& fault) {
    TimelineEvent event;
    event.kind = TimelineEvent::Kind::RefusedStep;
    event.step = fault.step;
    event.first = fault.first;
    event.second = fault.second;
    event.fault = fault.kind;
    AddEvent(event);
}

void Timeline::RunEnded(const SimState& sim) {
    RequireLastStep(sim, "a run ended");
    AddCheckpoint(TakeCheckpoint(sim, checkpoints_.back()->law, CheckpointKind::RunEnd));
}

// Only events after last_ are removed, and at the last step those can only be a refusal of the
// next step.
void Timeline::RecordChange(const SimState& sim, LawKind law) {
    RequireLastStep(sim, "a change recorded");
    // A refusal of the next step was made from the state before the change.
    events_.erase(std::remove_if(events_.begin(), events_.end(), [&](const TimelineEvent& e) { return e.step > last_; }),
                  events_.end());
    AddCheckpoint(TakeCheckpoint(sim, law, CheckpointKind::Change));
}

// upper_bound gives the first checkpoint after step, and the one before it is the answer. For
// example, with checkpoints at 0, 32 and 64, step 40 yields the checkpoint at 32. Null comes back
// only when step precedes every checkpoint.
CheckpointPtr Timeline::CheckpointAtOrBefore(StepNumber step) const {
    const auto after = std::upper_bound(checkpoints_.begin(), checkpoints_.end(), step,
                                        [](StepNumber s, const CheckpointPtr& c) { return s < c->step; });
    if (after == checkpoints_.begin()) return nullptr;
    return *std::prev(after);
}

LawKind Timeline::LawAfter(StepNumber step) const {
    const CheckpointPtr c = CheckpointAtOrBefore(step);
    // An empty history falls back to EGravons.
    return c ? c->law : LawKind::EGravons;
}

std::optional<LawKind> Timeline::StateAt(StepNumber step, SimState& sim, ThreadedAccelerations* team) const {
    // Within FirstStep..LastStep a checkpoint is always found, since the start checkpoint stays.
    // If the replay is refused, none is returned and sim holds the partly replayed state.
    if (checkpoints_.empty() || step < first_ || step > last_) return std::nullopt;
    const CheckpointPtr from = CheckpointAtOrBefore(step);
    RestoreCheckpoint(*from, sim);
    if (Replay(sim, from->law, step, team)) return std::nullopt;
    return from->law;
}

std::optional<StepNumber> Timeline::PreviousAnnihilation(StepNumber step) const {
    // The scan runs from the end, so the first match is the latest annihilation before step.
    for (auto e = events_.rbegin(); e != events_.rend(); ++e)
        if (e->kind == TimelineEvent::Kind::Annihilation && e->step < step && e->step <= last_) return e->step;
    return std::nullopt;
}

std::optional<StepNumber> Timeline::NextAnnihilation(StepNumber step) const {
    for (const TimelineEvent& e : events_)
        if (e.kind == TimelineEvent::Kind::Annihilation && e.step > step && e.step <= last_) return e.step;
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Branches

Timeline::Branch Timeline::CutAfter(StepNumber step) {
    // Moves every checkpoint and event after step into the returned branch and sets last_ to step.
    // The checkpoint at step itself stays in the history and is only shared with the branch as
    // atPoint. The caller must ensure step is not before FirstStep, so that a checkpoint remains
    // for back() to use.
    Branch branch;
    branch.from = step;
    branch.last = last_;
    const auto firstAfter = std::upper_bound(checkpoints_.begin(), checkpoints_.end(), step,
                                             [](StepNumber s, const CheckpointPtr& c) { return s < c->step; });
    branch.after.assign(firstAfter, checkpoints_.end());
    checkpoints_.erase(firstAfter, checkpoints_.end());
    if (checkpoints_.back()->step == step) branch.atPoint = checkpoints_.back();
    const auto firstEvent = std::upper_bound(events_.begin(), events_.end(), step,
                                             [](StepNumber s, const TimelineEvent& e) { return s < e.step; });
    branch.events.assign(firstEvent, events_.end());
    events_.erase(firstEvent, events_.end());
    last_ = step;
    return branch;
}

std::optional<BranchId> Timeline::DiscardAfter(StepNumber step) {
    // At the last step nothing would be cut, so none is returned. Ids come from a counter starting
    // at 1 and are never reused.
    if (checkpoints_.empty() || step < first_ || step >= last_) return std::nullopt;
    Branch branch = CutAfter(step);
    branch.id = nextBranch_++;
    branchCheckpoints_ += branch.after.size() + (branch.atPoint ? 1 : 0);
    branchEvents_ += branch.events.size();
    branches_.push_back(std::move(branch));
    const BranchId id = branches_.back().id;
    TellObservers([&](TimelineObserver& o) { o.StepsCut(*this, step); });
    return id;
}

std::optional<BranchId> Timeline::SwapBranch(BranchId id) {
    const auto found = std::find_if(branches_.begin(), branches_.end(), [&](const Branch& b) { return b.id == id; });
    if (found == branches_.end() || checkpoints_.empty() || found->from < first_ || found->from > last_)
        return std::nullopt;
    Branch back = std::move(*found);
    branches_.erase(found);
    branchCheckpoints_ -= back.after.size() + (back.atPoint ? 1 : 0);
    branchEvents_ -= back.events.size();

    // The current tail is cut at the same branch point. Its checkpoint there is then swapped for
    // the returning branch's own, so each branch keeps the state it had at the point.
    Branch current = CutAfter(back.from);
    // The branch point's checkpoint is the one each branch had there.
    if (current.atPoint) checkpoints_.pop_back();
    if (back.atPoint) checkpoints_.push_back(back.atPoint);
    // Without a checkpoint of its own at the branch point, the branch replays from an earlier one;
    // the history always keeps its start.
    checkpoints_.insert(checkpoints_.end(), back.after.begin(), back.after.end());
    events_.insert(events_.end(), back.events.begin(), back.events.end());
    last_ = back.last;

    current.id = nextBranch_++;
    branchCheckpoints_ += current.after.size() + (current.atPoint ? 1 : 0);
    branchEvents_ += current.events.size();
    branches_.push_back(std::move(current));
    const BranchId kept = branches_.back().id;
    TellObservers([&](TimelineObserver& o) { o.StepsCut(*this, back.from); });
    // The swapped-out branch is the newest, so the budget drops it only after every older branch;
    // even so, it may be gone by the time the id is returned.
    KeepWithinBudget();
    if (!HasBranch(kept)) return std::nullopt;
    return kept;
}

bool Timeline::HasBranch(BranchId id) const {
    return std::any_of(branches_.begin(), branches_.end(), [&](const Branch& b) { return b.id == id; });
}

std::optional<StepNumber> Timeline::BranchPoint(BranchId id) const {
    for (const Branch& b : branches_)
        if (b.id == id) return b.from;
    return std::nullopt;
}

std::optional<StepNumber> Timeline::BranchLastStep(BranchId id) const {
    for (const Branch& b : branches_)
        if (b.id == id) return b.last;
    return std::nullopt;
}

void Timeline::ForgetBranch(BranchId id) {
    // An unknown id is ignored.
    for (std::size_t i = 0; i < branches_.size(); ++i)
        if (branches_[i].id == id) return DropBranch(i);
}

void Timeline::DropBranch(std::size_t index) {
    // The id is copied before the erase because the branch reference no longer refers to it
    // afterwards.
    const Branch& branch = branches_[index];
    branchCheckpoints_ -= branch.after.size() + (branch.atPoint ? 1 : 0);
    branchEvents_ -= branch.events.size();
    const BranchId id = branch.id;
    branches_.erase(branches_.begin() + static_cast<std::ptrdiff_t>(index));
    TellObservers([&](TimelineObserver& o) { o.BranchDropped(*this, id); });
}

// ---------------------------------------------------------------------------------------------
// Memory

void Timeline::KeepWithinBudget() {
    // Each round either drops the oldest branch or thins once, so the loop ends when the history
    // fits or when nothing droppable is left.
    while (MemoryUsed() > limits_.budgetBytes) {
        if (!branches_.empty()) {
            DropBranch(0);
            continue;
        }
        if (!Thin()) return;  // only checkpoints that must stay are left
    }
}

// The interval is doubled until at least one droppable checkpoint off its multiples goes, bounded
// by LongestInterval. For example, with interval 32 and periodic checkpoints at 32, 64, 96 and
// 128, doubling to 64 removes those at 32 and 96. Run checkpoints are thinned by the same rule,
// while a droppable one at step 0 always stays.
bool Timeline::Thin() {
    const std::size_t before = checkpoints_.size();
    while (checkpoints_.size() == before && interval_ < LongestInterval) {
        const bool anyDroppable = std::any_of(checkpoints_.begin(), checkpoints_.end(),
                                              [](const CheckpointPtr& c) { return IsDroppable(c->kind); });
        if (!anyDroppable) return false;
        interval_ *= 2;
        const StepNumber keepEvery = interval_;
        checkpoints_.erase(std::remove_if(checkpoints_.begin(), checkpoints_.end(),
                                          [&](const CheckpointPtr& c) {
                                              return IsDroppable(c->kind) && c->step % keepEvery != 0;
                                          }),
                           checkpoints_.end());
    }
    if (checkpoints_.size() == before) return false;
    TellObservers([&](TimelineObserver& o) { o.Thinned(*this); });
    return true;
}

// ---------------------------------------------------------------------------------------------
// Files

bool Timeline::Load(std::vector<Checkpoint> checkpoints, std::vector<TimelineEvent> events, StepNumber lastStep) {
    // Every check comes before Clear, so a rejected history leaves the current one, its branches
    // and its observers untouched.
    if (checkpoints.empty() || checkpoints.front().kind != CheckpointKind::Start) return false;
    for (std::size_t i = 1; i < checkpoints.size(); ++i)
        if (checkpoints[i].step <= checkpoints[i - 1].step) return false;
    for (std::size_t i = 1; i < events.size(); ++i)
        if (events[i].step < events[i - 1].step) return false;
    const StepNumber first = checkpoints.front().step;
    // No event may be at or before the first checkpoint's step, since replay only makes the steps
    // after it.
    if (lastStep < checkpoints.back().step || (!events.empty() && events.front().step <= first)) return false;

    Clear();
    first_ = first;
    last_ = lastStep;
    for (Checkpoint& c : checkpoints) checkpoints_.push_back(std::make_shared<const Checkpoint>(std::move(c)));
    events_ = std::move(events);
    TellObservers([&](TimelineObserver& o) { o.HistoryRestarted(*this); });
    // A loaded history larger than the budget is thinned at once, like a recorded one.
    KeepWithinBudget();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Walking

TimelineWalker::TimelineWalker(ThreadedAccelerations* team) : team_(team) { sim_.SlotCount = MaxSlots; }

// A step below FirstStep is refused before the lookup, so from is never null here.
bool TimelineWalker::StartAt(const Timeline& timeline, StepNumber step) {
    if (timeline.Empty() || step < timeline.FirstStep() || step > timeline.LastStep()) return false;
    const CheckpointPtr from = timeline.CheckpointAtOrBefore(step);
    RestoreCheckpoint(*from, sim_);
    law_ = from->law;
    return !Replay(sim_, law_, step, team_);
}

bool TimelineWalker::Next(const Timeline& timeline) {
    const StepNumber step = sim_.StepCount + 1;
    if (timeline.Empty() || step > timeline.LastStep()) return false;
    const CheckpointPtr at = timeline.CheckpointAtOrBefore(step);
    // A checkpoint at the next step is taken as it stands rather than replayed, because after a
    // change it differs from what the step made. Its law also governs the steps that follow.
    if (at->step == step) {
        RestoreCheckpoint(*at, sim_);
        law_ = at->law;
        return true;
    }
    // StepCount moves on only after the step succeeds, so a refused step leaves the walker at the
    // step already reached.
    if (AdvanceOneStep(sim_, law_, step, team_)) return false;
    sim_.StepCount = step;
    return true;
}
