#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "core/Global.h"
#include "core/Laws.h"
#include "core/ObservableHistory.h"
#include "core/RunLoop.h"
#include "core/ThreadedAccelerations.h"
#include "core/Timeline.h"

// What the window keeps of the configuration it shows: the timeline of its steps, the observables
// of every step from its start, and the step shown. Runs record their steps here and every change
// of the state is recorded as it is made; going back restores a step exactly and makes it the
// step shown, and what the window shows follows it.
//
// Steps and changes are recorded at the last step only. At an earlier step, whoever is to change
// the state first discards the steps after it (DiscardAfterShown), which makes it the last.
//
// The observables of a history read from a file are measured afterwards, a few steps at a time
// (MeasureSome), by replaying it; until they reach the last step a run adds no rows of its own.
class RunHistory {
public:
    // threads share the steps of every replay, as they share a run's; the observables keep at
    // most about observableRows rows.
    explicit RunHistory(int threads = 1, TimelineLimits limits = {},
                        std::size_t observableRows = ObservableHistory::DefaultLimit);
    RunHistory(const RunHistory&) = delete;
    RunHistory& operator=(const RunHistory&) = delete;

    Timeline& History() { return timeline_; }
    // The threads that share the replays.
    ThreadedAccelerations& Team() { return team_; }
    const Timeline& History() const { return timeline_; }
    const ObservableHistory& Observables() const { return observables_; }

    // A configuration's history is kept; the spiral image has none.
    bool Active() const { return active_; }
    StepNumber First() const { return timeline_.FirstStep(); }
    StepNumber Last() const { return timeline_.LastStep(); }
    StepNumber Shown() const { return shown_; }
    bool AtLast() const { return active_ && shown_ == timeline_.LastStep(); }
    // The law of the steps after the last one.
    LawKind LawInForce() const { return timeline_.LawAfter(timeline_.LastStep()); }
    // Whether sim holds the step shown as far as the history knows it: that step, and the state
    // last put into it or recorded from it. A state changed behind the history's back does not.
    bool Holds(const SimState& sim) const;

    // --- A history begins.

    // A new history from this state (a configuration, a figure); it is the step shown.
    void Start(const SimState& sim, LawKind law);
    // No history: nothing to show or go back to (the spiral image).
    void Stop();
    // A history read from a file, shown at its last step, which is put into sim; the law of the
    // steps after it. None, and nothing changed (sim neither), when the records do not form a
    // history or its last step does not replay.
    std::optional<LawKind> Load(std::vector<Checkpoint> checkpoints, std::vector<TimelineEvent> events,
                                StepNumber lastStep, SimState& sim);

    // --- Recording, at the last step.

    void RunStarted(const SimState& sim, LawKind law);
    // A step's annihilations, before the step itself is recorded.
    void Annihilated(StepNumber step, const Annihilations& pairs);
    void StepMade(const SimState& sim);
    void Refused(const StepFault& fault);
    void RunEnded(const SimState& sim);
    // Something other than a step changed the state at the last step (an edit, zero velocities,
    // the dt, the law): its checkpoint, and its row of observables in place of the one before.
    void Changed(const SimState& sim, LawKind law);

    // --- Going back.

    // Puts the exact state after `step` into sim and makes it the step shown; the law of the
    // steps after it. None outside First..Last.
    std::optional<LawKind> Show(StepNumber step, SimState& sim);
    // Puts the nearest checkpoint at or before `step` into sim at once, for a drag of the slider;
    // its step becomes the one shown. None without a history.
    std::optional<StepNumber> ShowCheckpoint(StepNumber step, SimState& sim);
    // Continuing from the step shown: the steps after it are discarded (and kept as a branch of
    // the timeline), and so are their observables. None when it is the last step.
    std::optional<BranchId> DiscardAfterShown();
    // The steps after `step` are discarded and kept as a branch; a step shown after it becomes
    // `step`, whose state the caller puts into the state shown. None when `step` is not before
    // the last step.
    std::optional<BranchId> DiscardAfter(StepNumber step);
    // Brings a kept branch back in place of the steps after its branch point, which are kept in
    // turn (their id, unless memory could not keep them); the observables after the point are
    // measured again. None, and nothing changed, when the branch is gone or cannot be brought back.
    struct Swapped {
        std::optional<BranchId> kept;
    };
    std::optional<Swapped> SwapBranch(BranchId id);

    // Puts this state into sim as the step shown: the history's own step where the history holds
    // exactly this state there (a move along it); at the last step otherwise, as a change made
    // there; anywhere else, as the start of a history of its own.
    enum class Restored { Moved, Changed, Restarted };
    Restored Restore(const Checkpoint& state, SimState& sim);

    // --- Observables.

    // Every step up to the last has its row.
    bool ObservablesComplete() const { return !active_ || measured_ >= timeline_.LastStep(); }
    // Measures the steps that have no row yet, one after another, until they all have one or
    // `enough` says to stop (it is asked after each).
    void MeasureSome(const std::function<bool()>& enough);
    // Told of each row added to the observables, and of every time rows were taken away or
    // replaced (the curves are to be drawn anew).
    std::function<void(const ObservableRow&)> rowAdded;
    std::function<void()> rowsReplaced;

private:
    void AddRow(const ObservableRow& row);
    void TellRowsReplaced();
    // The observables of the steps after `step` go; the rows they leave short are measured again.
    void CutObservablesAfter(StepNumber step);
    // Measures the step after the last one measured; false when there is none, or it cannot be
    // replayed (a history that does not replay gives up its observables from there on).
    bool MeasureNext();

    ThreadedAccelerations team_;
    Timeline timeline_;
    ObservableHistory observables_;
    bool active_ = false;
    StepNumber shown_ = 0;
    // The state at the step shown, when it is known without a replay.
    CheckpointPtr known_;
    // Rows are there for the steps First..measured_; the replay that measures the next ones is at
    // step measured_ when it is valid.
    StepNumber measured_ = -1;
    TimelineWalker measuring_;
    bool measuringValid_ = false;
};
