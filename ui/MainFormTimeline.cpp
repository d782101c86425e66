#include "ui/MainForm.h"

#include <algorithm>

#include <QElapsedTimer>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTimer>

#include "core/Global.h"
#include "core/NumberText.h"
#include "persistence/ConfigFiles.h"
#include "persistence/TimelineFile.h"
#include "ui/NumberBoxes.h"
#include "ui/OutputGuard.h"
#include "ui/PathText.h"
#include "ui/PlotsWindow.h"
#include "ui/Prompts.h"
#include "ui/TimelineBar.h"
#include "view/Trails.h"
#include "view/ViewState.h"

// The timeline of the main window: the bar, the moves along the history, continuing from an
// earlier step, and timeline files.

namespace {

// While the observables of an opened timeline are measured, each turn of the event loop gives
// them this long (ms); during a run they take a slice now and then, so that the run goes on.
constexpr qint64 MeasureSlice = 20;
constexpr qint64 MeasureSliceDuringRun = 4;
constexpr int MeasureIntervalDuringRun = 20;

}  // namespace

void TMainForm::ContinueFromShownStep() {
    if (!history_.Active() || Sim.SpiralMode || history_.AtLast()) return;
    const StepNumber point = history_.Shown();
    const std::optional<BranchId> branch = history_.DiscardAfterShown();
    trails_.CutAfter(point);
    trailsUpTo_ = std::min(trailsUpTo_, point);
    PresentTimeline();
    if (branch) PushEntry(new ContinueEntry(*this, *branch, point));
}

void TMainForm::RecordStateChange() {
    if (Sim.SpiralMode) return;
    if (history_.AtLast() && Sim.StepCount == history_.Shown()) {
        history_.Changed(Sim, SelectedLaw());
    } else {
        // A state put in behind the history's back: it begins a history of its own.
        history_.Start(Sim, SelectedLaw());
        trailsUpTo_ = Sim.StepCount;
    }
    if (plots_) plots_->SetCursorStep(history_.Shown());
    PresentTimeline();
}

void TMainForm::MatchHistoryToState() {
    if (!Sim.SpiralMode && !history_.Holds(Sim)) RecordStateChange();
}

void TMainForm::LawClick() {
    if (!history_.Active() || Sim.SpiralMode) return;
    const LawKind inForce = history_.History().LawAfter(history_.Shown());
    const LawKind chosen = SelectedLaw();
    if (chosen == inForce) return;
    ContinueFromShownStep();
    // The state before, under the law in force: the buttons already show the one chosen.
    ShowLaw(inForce);
    const ConfigurationSnapshot before = CurrentSnapshot();
    ShowLaw(chosen);
    RecordStateChange();
    // A law chosen during a run belongs to the run's entry.
    if (!Running()) {
        const QAbstractButton* button = chosen == LawKind::PGravons    ? PGravons
                                        : chosen == LawKind::SEGravons ? SEGravons
                                        : chosen == LawKind::SPGravons ? SPGravons
                                        : chosen == LawKind::AcceleratZero ? AcceleratZero
                                                                           : EGravons;
        PushChange(UndoEntry::Kind::Edit, QStringLiteral("Law %1").arg(button->text()), before,
                   ConfigurationEntry::LawMerge);
    }
}

void TMainForm::ShowLaw(LawKind law) {
    QRadioButton* const buttons[] = {EGravons, PGravons, SEGravons, SPGravons, AcceleratZero};
    const LawKind laws[] = {LawKind::EGravons, LawKind::PGravons, LawKind::SEGravons, LawKind::SPGravons,
                            LawKind::AcceleratZero};
    for (std::size_t i = 0; i < std::size(buttons); ++i) {
        if (laws[i] != law) continue;
        const QSignalBlocker quiet(buttons[i]);
        buttons[i]->setChecked(true);
    }
}

// ---------------------------------------------------------------------------------------------
// Moving along the history

void TMainForm::ShowStep(StepNumber step) {
    if (!history_.Active() || Sim.SpiralMode) return;
    step = std::clamp(step, history_.First(), history_.Last());
    // A move during a run stops it; the step is shown once it has stopped (see GoClick).
    if (Running()) {
        pendingShow_ = step;
        pendingShowExact_ = true;
        if (!Sim.Stopped) GoClick();
        return;
    }
    if (step != history_.Shown()) FinishRecording();
    if (!history_.Show(step, Sim))
        prompts_.Error(this, QStringLiteral("Step %1 cannot be replayed: the history does not give it again").arg(step));
    FollowShownStep(true);
}

void TMainForm::DragToStep(StepNumber step) {
    if (!history_.Active() || Sim.SpiralMode) return;
    if (Running()) {
        pendingShow_ = step;
        pendingShowExact_ = false;
        if (!Sim.Stopped) GoClick();
        return;
    }
    if (step != history_.Shown()) FinishRecording();
    history_.ShowCheckpoint(step, Sim);
    FollowShownStep(false);
}

void TMainForm::TimelineStart1Click() { ShowStep(history_.First()); }

void TMainForm::PreviousAnnihilation1Click() {
    if (const auto step = history_.History().PreviousAnnihilation(history_.Shown())) ShowStep(*step);
}

void TMainForm::StepBack1Click() { ShowStep(history_.Shown() - 1); }

void TMainForm::StepForward1Click() { ShowStep(history_.Shown() + 1); }

void TMainForm::NextAnnihilation1Click() {
    if (const auto step = history_.History().NextAnnihilation(history_.Shown())) ShowStep(*step);
}

void TMainForm::TimelineEnd1Click() { ShowStep(history_.Last()); }

void TMainForm::FollowShownStep(bool exact) {
    const StepNumber step = history_.Shown();
    ShowLaw(history_.History().LawAfter(step));
    EditDT->setText(NumberText(Sim.Dt));
    if (Sim.ShowTime) ShowTimeNow(step);
    // The trails end at the step shown, as a run would have left them there. One step on adds its
    // sample as a run does; samples they do not hold are made afresh from the history. A drag
    // shows what they hold.
    if (exact && TrailsShown()) {
        if (trails_.Count() > 0 && step == trailsUpTo_ + 1) {
            trails_.Record(Sim, step);
            trailsUpTo_ = step;
        } else if (!TrailsHold(trails_, trailsUpTo_, history_.History(), step)) {
            RebuildTrails(trails_, history_.History(), step, &history_.Team());
            trailsUpTo_ = step;
        }
    }
    DrawMivonsNow();
    RefreshListing();
    if (plots_) plots_->SetCursorStep(step);
    PresentTimeline();
}

void TMainForm::MarkShownStepOnPlots() {
    if (plots_) plots_->SetCursorStep(history_.Active() ? std::optional<StepNumber>(history_.Shown()) : std::nullopt);
}

void TMainForm::PresentTimeline() {
    // During a run the step shown is the newest; the cursor keeps up with it at the picture's pace.
    MarkShownStepOnPlots();
    QAction* const moves[] = {TimelineStart1, PreviousAnnihilation1, StepBack1, StepForward1, NextAnnihilation1,
                              TimelineEnd1};
    // The spiral image has no history to save.
    SaveTimelineAs1->setEnabled(history_.Active() && !Sim.SpiralMode);
    if (!history_.Active() || Sim.SpiralMode) {
        timelineBar_->PresentNothing();
        for (QAction* move : moves) move->setEnabled(false);
        return;
    }
    const StepNumber first = history_.First(), last = history_.Last(), shown = history_.Shown();
    timelineBar_->Present(first, last, shown);
    TimelineStart1->setEnabled(shown > first);
    StepBack1->setEnabled(shown > first);
    StepForward1->setEnabled(shown < last);
    TimelineEnd1->setEnabled(shown < last);
    PreviousAnnihilation1->setEnabled(history_.History().PreviousAnnihilation(shown).has_value());
    NextAnnihilation1->setEnabled(history_.History().NextAnnihilation(shown).has_value());
}

void TMainForm::Timeline1Click() {
    const bool show = Timeline1->isChecked();
    if (show == !timelineBar_->isHidden()) return;
    timelineBar_->setVisible(show);
    // The window grows and shrinks by the bar, so that the drawing area and the panel keep their
    // size; a maximised window keeps its size and the drawing area gives the room.
    const int change = show ? TimelineBar::BarHeight : -TimelineBar::BarHeight;
    outerSize_ += QSize(0, change);
    if (!isMaximized() && !isFullScreen()) resize(width(), height() + change);
    FormResize();
}

void TMainForm::MeasureObservablesLater() {
    QElapsedTimer clock;
    clock.start();
    const qint64 slice = Running() ? MeasureSliceDuringRun : MeasureSlice;
    history_.MeasureSome([&] { return clock.elapsed() >= slice; });
    if (history_.ObservablesComplete()) {
        measureTimer_->stop();
        if (PlotsShown()) plots_->Refresh();
        return;
    }
    // During a run the plots follow the picture; otherwise they follow the measuring.
    if (!Running()) RefreshPlotsAtPace();
    measureTimer_->setInterval(Running() ? MeasureIntervalDuringRun : 0);
    if (!measureTimer_->isActive()) measureTimer_->start();
}

// ---------------------------------------------------------------------------------------------
// Timeline files

void TMainForm::SaveTimelineAs1Click() {
    if (!history_.Active() || Sim.SpiralMode) return;
    const QString path = prompts_.ExportFileName(
        this, FileType{tr("Save Timeline As"), TimelineFileFilter(), QStringLiteral("mivt")});
    if (path.isEmpty() || !OutputAllowed(this, prompts_, this, path, OutputKind::Timeline)) return;
    Reported(prompts_, this, WriteFileSafely(PathBytes(path), EncodeTimeline(history_.History())));
}

bool TMainForm::OpenTimeline(const QString& path) {
    const std::string file = PathBytes(path);
    const auto refuse = [&](const std::string& why) {
        prompts_.Error(this, QStringLiteral("The timeline '%1' could not be read: %2").arg(PathText(file), PathText(why)));
    };
    // A file that cannot be read, or a damaged one, changes nothing: the configuration shown and
    // its history stay.
    std::string bytes;
    if (const FileStatus read = ReadTextFile(file, bytes); !read.Ok()) {
        refuse(read.message);
        return false;
    }
    TimelineFileContents contents;
    std::string error;
    if (!DecodeTimeline(bytes, contents, error)) {
        refuse(error);
        return false;
    }
    const std::size_t tornBytes = contents.tornBytes;
    const StepNumber lastStep = contents.lastStep;
    const std::optional<LawKind> law =
        history_.Load(std::move(contents.checkpoints), std::move(contents.events), lastStep, Sim);
    if (!law) {
        prompts_.Error(this, QStringLiteral("The timeline '%1' could not be read: its records do not replay to step %2")
                                 .arg(PathText(file))
                                 .arg(lastStep));
        return false;
    }
    // The history is the configuration shown now, at its last step. A run in progress goes on
    // from there.
    ++Sim.Replacements;
    Sim.SpiralMode = false;
    Go->setEnabled(true);
    Null00->setEnabled(true);
    FinishRecording();
    // The start file names configurations only, and Save asks for a configuration's name.
    NameFigure(file, PathText(file));
    openTimelineFile_ = file;
    trails_.Clear();
    CancelArrangeDrag();
    ClearSelection();
    if (TrailsShown()) {
        RebuildTrails(trails_, history_.History(), lastStep, &history_.Team());
        trailsUpTo_ = lastStep;
    } else {
        trailsUpTo_ = history_.First() - 1;
    }
    ShowTimeNow(Sim.StepCount);
    FollowShownStep(false);
    MeasureObservablesLater();
    if (tornBytes > 0)
        prompts_.Information(this, QStringLiteral("Information"),
                             QStringLiteral("'%1' ends in an incomplete record (%2 bytes, left out): it is read up to "
                                            "step %3.")
                                 .arg(PathText(file))
                                 .arg(tornBytes)
                                 .arg(lastStep));
    return true;
}
