#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Global.h"
#include "core/Laws.h"
#include "core/RunLoop.h"
#include "core/ThreadedAccelerations.h"

// The history of one configuration: checkpoints of the whole state, and the events of the steps
// between them. Runs are reproducible bit for bit, so any step is restored exactly by replaying the
// steps after the nearest checkpoint with the run's own step code. Between two checkpoints there
// are only plain steps: whatever else changes the state (an edit, zero velocities, the dt, the law,
// a figure, a drag) is followed by a checkpoint of its own.

// Why a checkpoint was taken. A periodic or run checkpoint can be made again by a replay from an
// earlier one, so it may be dropped to save memory; the start of a history and a change by hand
// cannot, and stay.
enum class CheckpointKind : std::uint8_t { Start = 0, Change = 1, Periodic = 2, RunStart = 3, RunEnd = 4 };
bool IsDroppable(CheckpointKind kind);

// Everything a step reads or writes, and everything a configuration record carries.
struct Checkpoint {
    StepNumber step = 0;
    CheckpointKind kind = CheckpointKind::Start;
    LawKind law = LawKind::EGravons;  // the law of the steps that follow
    Extended Dt = 0;
    Extended AnnDistance = 0;
    FlagByte AnnOn = 0;
    std::array<std::uint8_t, 3> Reserved{};  // the record's, so that Save writes them back
    SlotValues A{}, B{};
    SlotValues X{}, XNew{}, Y{}, YNew{}, Z{}, ZNew{};
    SlotValues V{}, VNew{}, U{}, UNew{}, W{}, WNew{};
    SlotValues ViewX{}, ViewY{}, ViewZ{};
    SlotFlags Gravon{};  // the bytes as held, not only true or false
};
using CheckpointPtr = std::shared_ptr<const Checkpoint>;

// A checkpoint's per-slot values in their one order (the order of the timeline file), and the
// state's arrays that they hold.
inline constexpr SlotValues Checkpoint::*CheckpointArrays[] = {
    &Checkpoint::A,     &Checkpoint::B,    &Checkpoint::X,    &Checkpoint::XNew,  &Checkpoint::Y,    &Checkpoint::YNew,
    &Checkpoint::Z,     &Checkpoint::ZNew, &Checkpoint::V,    &Checkpoint::VNew,  &Checkpoint::U,    &Checkpoint::UNew,
    &Checkpoint::W,     &Checkpoint::WNew, &Checkpoint::ViewX, &Checkpoint::ViewY, &Checkpoint::ViewZ};
inline constexpr SlotValues SimState::*StateArrays[] = {
    &SimState::A, &SimState::B,    &SimState::X, &SimState::XNew, &SimState::Y,     &SimState::YNew,
    &SimState::Z, &SimState::ZNew, &SimState::V, &SimState::VNew, &SimState::U,     &SimState::UNew,
    &SimState::W, &SimState::WNew, &SimState::ViewX, &SimState::ViewY, &SimState::ViewZ};
static_assert(std::size(CheckpointArrays) == std::size(StateArrays));

// The state after sim.StepCount steps, with the law of the steps to come.
Checkpoint TakeCheckpoint(const SimState& sim, LawKind law, CheckpointKind kind);
// Puts a checkpoint's state into sim, StepCount included. The names, the run flags, SlotCount and
// the rest of FileRec are not part of a history and stay.
void RestoreCheckpoint(const Checkpoint& checkpoint, SimState& sim);
// Whether two checkpoints hold the same step, law and state, value by value on their 10 bytes
// (their kinds aside).
bool SameState(const Checkpoint& a, const Checkpoint& b);

// Makes the steps after sim.StepCount up to `last` under `law` with the run's step code, as a run
// does, and tells each step's annihilations. Stops at a refused step and returns it.
using AnnihilationSink = std::function<void(const SimState& sim, const Annihilations& pairs)>;
std::optional<StepFault> Replay(SimState& sim, LawKind law, StepNumber last, ThreadedAccelerations* team,
                                const AnnihilationSink& annihilated = {});

// Something that happened in a step.
struct TimelineEvent {
    enum class Kind : std::uint8_t { Annihilation = 1, RefusedStep = 2 };
    Kind kind = Kind::Annihilation;
    StepNumber step = 0;  // the step it happened in; a refused step, the number it would have had
    int first = 0;        // an annihilation's slots; the slots a refusal names (second 0 when one)
    int second = 0;
    StepFault::Kind fault = StepFault::Kind::Overflow;  // a refusal's cause
};
StepFault RefusalOf(const TimelineEvent& event);

// Where a recorded history and a replay of it part: the first step whose state, annihilations or
// refusal differ from what was recorded.
struct Divergence {
    StepNumber step = 0;
    std::string what;
};
// Replays every stretch from a checkpoint to the next and compares bit for bit: each step's
// annihilations with the events, the state reached with the next checkpoint (unless that one
// records a change by hand), and a refused step with the refusal. The checkpoints and events
// must be in the order a timeline keeps them.
std::optional<Divergence> FindDivergence(const std::vector<Checkpoint>& checkpoints,
                                         const std::vector<TimelineEvent>& events, StepNumber lastStep,
                                         ThreadedAccelerations* team);

class Timeline;

// Told of every change to a timeline, after it is made. The window's views follow a timeline
// through this; an undo stack learns here which branches are gone.
class TimelineObserver {
public:
    virtual ~TimelineObserver() = default;
    // Start or Load replaced the whole history.
    virtual void HistoryRestarted(const Timeline&) {}
    // A step was recorded: LastStep moved on by one.
    virtual void StepRecorded(const Timeline&) {}
    // `replaced` is the checkpoint of the same step that the new one took the place of, if any.
    virtual void CheckpointAdded(const Timeline&, const CheckpointPtr& added, const CheckpointPtr& replaced) {
        (void)added;
        (void)replaced;
    }
    virtual void EventAdded(const Timeline&, const TimelineEvent&) {}
    // The steps after `step` were discarded, or another branch took their place.
    virtual void StepsCut(const Timeline&, StepNumber step) { (void)step; }
    // Memory ran short: every other droppable checkpoint went, and the interval doubled.
    virtual void Thinned(const Timeline&) {}
    // A discarded branch was dropped for memory, or forgotten; it cannot come back.
    virtual void BranchDropped(const Timeline&, std::uint64_t branch) { (void)branch; }
};

// A discarded branch, kept so that it can be brought back.
using BranchId = std::uint64_t;

struct TimelineLimits {
    // Checkpoints, events and discarded branches together.
    std::size_t budgetBytes = std::size_t{64} << 20;
    // Steps between two periodic checkpoints at first; a power of two, so that doubling it keeps
    // every other checkpoint.
    StepNumber firstInterval = 32;
};

class Timeline {
public:
    explicit Timeline(TimelineLimits limits = {});
    Timeline(const Timeline&) = delete;
    Timeline& operator=(const Timeline&) = delete;

    // --- Recording. The step shown must be the last step: go back with DiscardAfter first.

    // A new history that begins with this state (New, Open, a figure). Discarded branches go.
    void Start(const SimState& sim, LawKind law);
    // A run begins here: a checkpoint unless one is already at this step. A law other than the
    // one in force counts as a change.
    void RunStarted(const SimState& sim, LawKind law);
    // After each step of a run, with StepCount the step's number (LastStep + 1): a periodic
    // checkpoint every Interval steps.
    void RecordStep(const SimState& sim);
    void RecordAnnihilations(StepNumber step, const Annihilations& pairs);
    void RecordRefusal(const StepFault& fault);
    // A run ended here: a checkpoint, so that the end is shown without a replay.
    void RunEnded(const SimState& sim);
    // Anything but a step changed the state at the last step: an edit, zero velocities, the dt,
    // the law, a figure, a drag. The checkpoint is kept for good; it takes the place of one taken
    // before at the same step (observers are told which), and a refusal of the next step, made
    // from the state before, is forgotten.
    void RecordChange(const SimState& sim, LawKind law);

    // --- Going back.

    // The state after `step` steps, restored from the nearest checkpoint at or before it and
    // replayed; the law of the steps that follow it. None outside FirstStep..LastStep. A team, if
    // given, shares the replay's steps as it shares a run's.
    std::optional<LawKind> StateAt(StepNumber step, SimState& sim, ThreadedAccelerations* team = nullptr) const;
    // The nearest checkpoint at or before step (what a scrub shows at once); none before FirstStep.
    CheckpointPtr CheckpointAtOrBefore(StepNumber step) const;
    // The law in force for the step after `step`.
    LawKind LawAfter(StepNumber step) const;
    std::optional<StepNumber> PreviousAnnihilation(StepNumber step) const;  // strictly before
    std::optional<StepNumber> NextAnnihilation(StepNumber step) const;      // strictly after

    // --- Branches. Continuing from an earlier step discards the later ones, and they can come
    // back while memory allows; each discarded branch keeps what it needs to be replayed.

    // Discards the steps after `step` and keeps them; their id, or none when step is not before
    // LastStep (nothing to discard) or not in the history.
    std::optional<BranchId> DiscardAfter(StepNumber step);
    // Brings a kept branch back in place of the steps after its branch point, which are kept in
    // turn (their id is returned). None when the branch is gone or the history does not reach
    // its branch point.
    std::optional<BranchId> SwapBranch(BranchId id);
    bool HasBranch(BranchId id) const;
    // The step after which a kept branch begins.
    std::optional<StepNumber> BranchPoint(BranchId id) const;
    std::optional<StepNumber> BranchLastStep(BranchId id) const;
    void ForgetBranch(BranchId id);

    // --- Files. Replaces the history with one read back; checkpoints in ascending steps (one per
    // step), events in ascending steps, the first checkpoint a start. False, and nothing
    // changed, when they do not form a history.
    bool Load(std::vector<Checkpoint> checkpoints, std::vector<TimelineEvent> events, StepNumber lastStep);

    // --- What there is.
    bool Empty() const { return checkpoints_.empty(); }
    StepNumber FirstStep() const { return first_; }
    StepNumber LastStep() const { return last_; }
    StepNumber Interval() const { return interval_; }
    const std::vector<CheckpointPtr>& Checkpoints() const { return checkpoints_; }
    const std::vector<TimelineEvent>& Events() const { return events_; }
    std::size_t MemoryUsed() const;
    std::size_t Budget() const { return limits_.budgetBytes; }
    // What one checkpoint and one event count against the budget.
    static std::size_t CheckpointCost();
    static std::size_t EventCost();

    void AddObserver(TimelineObserver* observer);
    void RemoveObserver(TimelineObserver* observer);

private:
    struct Branch {
        BranchId id = 0;
        StepNumber from = 0;
        CheckpointPtr atPoint;  // the checkpoint of the branch point, if it had one
        std::vector<CheckpointPtr> after;
        std::vector<TimelineEvent> events;
        StepNumber last = 0;
    };

    void Clear();
    void RequireLastStep(const SimState& sim, const char* what) const;
    // Adds a checkpoint at the last step: a droppable one only where there is none yet.
    void AddCheckpoint(Checkpoint checkpoint);
    void AddEvent(const TimelineEvent& event);
    Branch CutAfter(StepNumber step);
    void DropBranch(std::size_t index);
    // Drops discarded branches, oldest first, then thins, until the history fits its budget.
    void KeepWithinBudget();
    bool Thin();
    template <typename Tell>
    void TellObservers(Tell tell) const;

    TimelineLimits limits_;
    StepNumber interval_;
    StepNumber first_ = 0;
    StepNumber last_ = 0;
    std::vector<CheckpointPtr> checkpoints_;  // ascending steps, one per step
    std::vector<TimelineEvent> events_;       // ascending steps
    std::vector<Branch> branches_;            // oldest first
    BranchId nextBranch_ = 1;
    std::size_t branchCheckpoints_ = 0;
    std::size_t branchEvents_ = 0;
    std::vector<TimelineObserver*> observers_;
};

// Walks a timeline's steps forward one at a time as they were made: each step replayed with the
// run's step code, or, where a checkpoint was recorded, the checkpoint as it is (after a change it
// is not what the step made). The timeline must not change while a walk goes on.
class TimelineWalker {
public:
    explicit TimelineWalker(ThreadedAccelerations* team = nullptr);
    // Goes to `step` from the nearest checkpoint at or before it; false outside the history, or
    // when a step cannot be replayed.
    bool StartAt(const Timeline& timeline, StepNumber step);
    // On to the step after the one reached; false at the last step, or when it cannot be replayed.
    bool Next(const Timeline& timeline);
    // The state after the step reached.
    const SimState& State() const { return sim_; }

private:
    ThreadedAccelerations* team_;
    SimState sim_;
    LawKind law_ = LawKind::EGravons;
};
