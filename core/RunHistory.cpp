/*
 * Keeps a timeline, the observables and the step shown consistent as a run records, as the user
 * goes back and as a loaded history is measured. Recording calls reach the Timeline only while
 * active, and they drop known_, the checkpoint of the state shown, unless they can form it from
 * sim at once. Going back restores states from checkpoints and replays, and a failed replay falls
 * back on known_. Rows exist for First..measured_: a run adds one only for the next unmeasured
 * step, MeasureNext replays the rest with a TimelineWalker, and listeners hear of it through
 * rowAdded and rowsReplaced.
 */
#include "core/RunHistory.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "core/Observables.h"

namespace {

CheckpointPtr Copy(const SimState& sim, LawKind law, CheckpointKind kind) {
    // Wrapped as a shared pointer to const, so known_ can hold it just as it holds the checkpoints
    // the timeline hands out.
    return std::make_shared<const Checkpoint>(TakeCheckpoint(sim, law, kind));
}

}  // namespace

RunHistory::RunHistory(int threads, TimelineLimits limits, std::size_t observableRows)
    : team_(threads), timeline_(limits), observables_(observableRows), measuring_(&team_) {}

bool RunHistory::Holds(const SimState& sim) const {
    // Without a known checkpoint only the step is checked; with one, sim is compared as a
    // checkpoint of the same law and kind.
    if (!active_ || sim.StepCount != shown_) return false;
    return !known_ || SameState(TakeCheckpoint(sim, known_->law, known_->kind), *known_);
}

// ---------------------------------------------------------------------------------------------

void RunHistory::Start(const SimState& sim, LawKind law) {
    active_ = true;
    timeline_.Start(sim, law);
    shown_ = sim.StepCount;
    known_ = Copy(sim, law, CheckpointKind::Start);
    measuringValid_ = false;
    observables_.Clear();
    // The start step has its row at once, so measured_ equals shown_ and each following step is
    // measured as it is made.
    observables_.Add(MeasureRow(sim, shown_));
    measured_ = shown_;
    TellRowsReplaced();
}

void RunHistory::Stop() {
    active_ = false;
    known_.reset();
    measuringValid_ = false;
    observables_.Clear();
    TellRowsReplaced();
}

std::optional<LawKind> RunHistory::Load(std::vector<Checkpoint> checkpoints, std::vector<TimelineEvent> events,
                                        StepNumber lastStep, SimState& sim) {
    // The last step is replayed before anything changes: from the last checkpoint, as StateAt does.
    if (checkpoints.empty()) return std::nullopt;
    SimState last;
    last.SlotCount = MaxSlots;
    RestoreCheckpoint(checkpoints.back(), last);
    const LawKind law = checkpoints.back().law;
    // A last step before the last checkpoint, or a true result from Replay, refuses the load
    // before the timeline is touched.
    if (lastStep < last.StepCount || Replay(last, law, lastStep, &team_)) return std::nullopt;
    if (!timeline_.Load(std::move(checkpoints), std::move(events), lastStep)) return std::nullopt;
    active_ = true;
    shown_ = lastStep;
    known_ = Copy(last, law, CheckpointKind::RunEnd);
    // sim is written only after the timeline took the records, so a refused load leaves it as it
    // was.
    RestoreCheckpoint(*known_, sim);
    measuringValid_ = false;
    observables_.Clear();
    // With no rows yet, measured_ one before the first step makes MeasureNext start there, and
    // StepMade adds no rows until measuring catches up.
    measured_ = timeline_.FirstStep() - 1;
    TellRowsReplaced();
    return law;
}

// ---------------------------------------------------------------------------------------------

void RunHistory::RunStarted(const SimState& sim, LawKind law) {
    if (!active_) return;
    timeline_.RunStarted(sim, law);
    // The run will change the state, so the state shown is no longer known as a checkpoint.
    known_.reset();
}

void RunHistory::Annihilated(StepNumber step, const Annihilations& pairs) {
    if (active_) timeline_.RecordAnnihilations(step, pairs);
}

void RunHistory::StepMade(const SimState& sim) {
    if (!active_) return;
    timeline_.RecordStep(sim);
    shown_ = sim.StepCount;
    known_.reset();
    // While earlier steps still wait for their rows, this one waits its turn.
    if (measured_ == shown_ - 1) {
        // The walker is left behind once measured_ moves without it, so its position stops
        // counting as valid.
        measuringValid_ = false;
        measured_ = shown_;
        AddRow(MeasureRow(sim, shown_));
    }
}

void RunHistory::Refused(const StepFault& fault) {
    if (active_) timeline_.RecordRefusal(fault);
}

void RunHistory::RunEnded(const SimState& sim) {
    if (!active_) return;
    timeline_.RunEnded(sim);
    shown_ = sim.StepCount;
    // The state at a run's end is known again, under the law in force after the last step.
    known_ = Copy(sim, LawInForce(), CheckpointKind::RunEnd);
}

void RunHistory::Changed(const SimState& sim, LawKind law) {
    if (!active_) return;
    timeline_.RecordChange(sim, law);
    known_ = Copy(sim, law, CheckpointKind::Change);
    // The replay that measures was made from the state before the change.
    measuringValid_ = false;
    // The last row is replaced only when it belongs to the step shown; rowsReplaced then has the
    // curves drawn anew.
    if (measured_ == shown_ && observables_.ReplaceLast(MeasureRow(sim, shown_))) TellRowsReplaced();
}

// ---------------------------------------------------------------------------------------------

std::optional<LawKind> RunHistory::Show(StepNumber step, SimState& sim) {
    if (!active_ || step < First() || step > Last()) return std::nullopt;
    std::optional<LawKind> law;
    // One step on from the state shown is one step of the run, unless a change was recorded there.
    if (step == shown_ + 1 && known_ && Holds(sim)) {
        const CheckpointPtr at = timeline_.CheckpointAtOrBefore(step);
        // A checkpoint exactly at the step is restored as it is; otherwise sim, which holds
        // shown_, advances one step under the checkpoint's law, and a false result from
        // AdvanceOneStep counts as done.
        if (at->step == step) {
            RestoreCheckpoint(*at, sim);
            law = at->law;
        } else if (!AdvanceOneStep(sim, at->law, step, &team_)) {
            sim.StepCount = step;
            law = at->law;
        }
    }
    // Any other step, or a single step that did not go through, is replayed by the timeline from
    // its checkpoints.
    if (!law) law = timeline_.StateAt(step, sim, &team_);
    if (!law) {
        // A history that does not replay: the state shown before stays.
        if (known_) RestoreCheckpoint(*known_, sim);
        return std::nullopt;
    }
    shown_ = step;
    // The state reached is known now, so a later Show of the next step can advance one step
    // instead of replaying.
    known_ = Copy(sim, *law, CheckpointKind::Change);
    return law;
}

std::optional<StepNumber> RunHistory::ShowCheckpoint(StepNumber step, SimState& sim) {
    if (!active_) return std::nullopt;
    // The step is clamped into First..Last, so any step asked for yields a checkpoint of the
    // history.
    const CheckpointPtr at = timeline_.CheckpointAtOrBefore(std::clamp(step, First(), Last()));
    RestoreCheckpoint(*at, sim);
    shown_ = at->step;
    // The timeline's checkpoint is shared as known_ rather than taken anew from sim.
    known_ = at;
    return shown_;
}

std::optional<BranchId> RunHistory::DiscardAfterShown() { return DiscardAfter(shown_); }

std::optional<BranchId> RunHistory::DiscardAfter(StepNumber step) {
    if (!active_ || step < First() || step >= Last()) return std::nullopt;
    const std::optional<BranchId> branch = timeline_.DiscardAfter(step);
    // A step shown at or before the cut stays shown and keeps its known state.
    if (shown_ > step) {
        shown_ = step;
        known_.reset();
    }
    CutObservablesAfter(step);
    return branch;
}

std::optional<RunHistory::Swapped> RunHistory::SwapBranch(BranchId id) {
    const std::optional<StepNumber> point = timeline_.BranchPoint(id);
    if (!active_ || !point) return std::nullopt;
    Swapped swapped{timeline_.SwapBranch(id)};
    // The branch still being held after the swap means it could not be brought back.
    if (timeline_.HasBranch(id)) return std::nullopt;
    if (shown_ > *point) {
        shown_ = *point;
        known_.reset();
    }
    CutObservablesAfter(*point);
    return swapped;
}

RunHistory::Restored RunHistory::Restore(const Checkpoint& state, SimState& sim) {
    if (active_ && state.step >= First() && state.step <= Last()) {
        const std::optional<LawKind> law = Show(state.step, sim);
        // The history holds this state only when its own replay of the step gives an equal
        // checkpoint.
        if (law && SameState(TakeCheckpoint(sim, *law, state.kind), state)) return Restored::Moved;
        if (state.step == Last()) {
            // At the last step a different state becomes the shown one and is recorded as a
            // change, which also replaces the last row when it is measured.
            RestoreCheckpoint(state, sim);
            shown_ = state.step;
            Changed(sim, state.law);
            return Restored::Changed;
        }
    }
    // Outside the history, or when the state differs before the last step, it starts a history of
    // its own.
    RestoreCheckpoint(state, sim);
    Start(sim, state.law);
    return Restored::Restarted;
}

// ---------------------------------------------------------------------------------------------

void RunHistory::AddRow(const ObservableRow& row) {
    observables_.Add(row);
    if (rowAdded) rowAdded(row);
}

void RunHistory::TellRowsReplaced() {
    if (rowsReplaced) rowsReplaced();
}

void RunHistory::CutObservablesAfter(StepNumber step) {
    // No row lies after step, so nothing is cut or measured again.
    if (measured_ <= step) return;
    measuringValid_ = false;
    const std::optional<std::int64_t> from = observables_.CutAfter(step);
    // CutAfter gives the first step of the dropped bucket: with buckets of 4 rows over steps
    // 8..11, a cut after 9 gives 8, measured_ becomes 7, and steps 8 and 9 are measured again.
    // With none, measured_ falls back to just before the first step.
    measured_ = from ? *from - 1 : First() - 1;
    // At most one bucket of rows, and the replay up to it: the curves are whole again at once.
    while (measured_ < step && MeasureNext()) {
    }
    TellRowsReplaced();
}

void RunHistory::MeasureSome(const std::function<bool()>& enough) {
    // enough is asked only after a row was added.
    while (!ObservablesComplete() && MeasureNext())
        if (enough()) break;
}

bool RunHistory::MeasureNext() {
    const StepNumber step = measured_ + 1;
    if (!active_ || step > Last()) return false;
    // A valid walker steps on from measured_; otherwise it starts afresh at the step from the
    // timeline.
    const bool reached = measuringValid_ ? measuring_.Next(timeline_) : measuring_.StartAt(timeline_, step);
    measuringValid_ = reached;
    if (!reached) {
        // A step that does not replay ends measuring: measured_ jumps to Last, so
        // ObservablesComplete turns true and runs add rows again, leaving no rows for the steps
        // between.
        measured_ = Last();
        return false;
    }
    measured_ = step;
    AddRow(MeasureRow(measuring_.State(), step));
    return true;
}
