#include "ui/MainForm.h"

#include "core/Global.h"
#include "core/Observables.h"
#include "persistence/OutputTargets.h"
#include "persistence/Trajectory.h"
#include "ui/PathText.h"
#include "ui/Placement.h"
#include "ui/PlotsWindow.h"
#include "ui/PngFile.h"
#include "ui/Prompts.h"
#include "view/Marks.h"
#include "view/ViewState.h"

// Plots, trails and pictures of the main window. Each is off until the user turns it on; a run
// with all of them off does no more than before.

bool TMainForm::PlotsShown() const { return plots_ != nullptr && plots_->isVisible(); }

bool TMainForm::TrailsShown() const { return Trails1->isChecked() && !Sim.SpiralMode; }

void TMainForm::ConfigurationReplaced() {
    ::ConfigurationReplaced(Sim);
    ShowTimeNow(0);
    RestartHistory();
}

void TMainForm::RestartHistory() {
    // A recording follows one configuration: the command that replaced it ends the recording.
    FinishRecording();
    openTimelineFile_.clear();
    trails_.Clear();
    // The slots chosen belong to the mivons shown so far.
    CancelArrangeDrag();
    ClearSelection();
    // The spiral image is no configuration: there is no history, nothing to plot and no trail.
    if (Sim.SpiralMode) {
        history_.Stop();
    } else {
        history_.Start(Sim, SelectedLaw());
        if (TrailsShown()) trails_.RecordNow(Sim);
    }
    trailsUpTo_ = Sim.StepCount;
    MarkShownStepOnPlots();
    PresentTimeline();
}

void TMainForm::ObserveStep() {
    // A state that another step count was put into behind the run's back begins a history of its own.
    if (history_.AtLast() && Sim.StepCount == history_.Last() + 1) {
        history_.StepMade(Sim);
    } else if (!Sim.SpiralMode) {
        history_.Start(Sim, SelectedLaw());
    }
    if (TrailsShown()) trails_.Record(Sim, Sim.StepCount);
    trailsUpTo_ = Sim.StepCount;
    if (Recording() && Sim.StepCount % recordInterval_ == 0) {
        const FileStatus written = recording_.Write(TrajectoryFrame(Sim, Sim.StepCount));
        if (!written.Ok()) {
            // The frames before the failed one stay, as a finished file in the target's place.
            recording_.KeepWholePieces();
            RecordTrajectory1->setChecked(false);
            Reported(prompts_, this, written);
        }
    }
}

void TMainForm::RecordTrajectory1Click() {
    if (RecordTrajectory1->isChecked()) {
        if (!StartRecording()) RecordTrajectory1->setChecked(false);
    } else {
        EndRecording();
    }
}

bool TMainForm::StartRecording() {
    const QString title = tr("Record Trajectory");
    const QString path = prompts_.ExportFileName(
        this, FileType{title, tr("Extended XYZ trajectories (*.xyz)"), QStringLiteral("xyz")});
    if (path.isEmpty()) return false;
    // The target is checked before anything more is asked. The window waits for no reader: a FIFO
    // or a device is refused as a configuration file is.
    if (!OutputAllowed(this, prompts_, this, path, OutputKind::Trajectory)) return false;
    OutputTarget target;
    if (!Reported(prompts_, this, CheckOutputTarget(PathBytes(path), false, target))) return false;
    constexpr int MostSteps = 1000000;
    const std::optional<int> interval = prompts_.AskCount(this, title, tr("Steps from one frame to the next:"),
                                                          static_cast<int>(recordInterval_), 1, MostSteps);
    if (!interval) return false;
    recordInterval_ = *interval;
    FileStatus status = recording_.Open(target, [] { return true; });
    // The recording starts with the state shown, unless that is the spiral image.
    if (status.Ok() && !Sim.SpiralMode) status = recording_.Write(TrajectoryFrame(Sim, Sim.StepCount));
    if (!status.Ok()) recording_.Discard();
    recordingFile_ = status.Ok() ? target.resolved : std::string();
    return Reported(prompts_, this, status);
}

void TMainForm::FinishRecording() {
    if (!Recording()) return;
    EndRecording();
    RecordTrajectory1->setChecked(false);
}

void TMainForm::EndRecording() {
    if (!Recording()) return;
    FileStatus status = recording_.Complete();
    if (status.Ok()) status = recording_.Commit();
    Reported(prompts_, this, status);
}

void TMainForm::Plots1Click() {
    if (!plots_) {
        plots_ = new TPlotsWindow(prompts_, history_.Observables(), this);
        plots_->SetOutputGuard(this);
        // The run's own keys work from the plots window too: Save Picture, Trails, Record
        // Trajectory, Plots, Exit and the moves along the timeline (Esc stops a run there as
        // well, see EscapePressesStop).
        plots_->addActions({SavePicture1, Trails1, RecordTrajectory1, Plots1, Exit1, TimelineStart1,
                            PreviousAnnihilation1, StepBack1, StepForward1, NextAnnihilation1, TimelineEnd1});
        connect(plots_, &TPlotsWindow::StepClicked, this, &TMainForm::ShowStep);
        // It opens beside the main window, not over it.
        ShowBeside(*plots_, *this);
    }
    plots_->show();
    plots_->raise();
    plots_->activateWindow();
    // The observables are kept from the start of the history, whether the window was open or not.
    MarkShownStepOnPlots();
    plots_->RowsReplaced();
}

void TMainForm::Trails1Click() {
    trails_.Clear();
    if (TrailsShown()) trails_.RecordNow(Sim);
    trailsUpTo_ = Sim.StepCount;
    PresentImage();
}

void TMainForm::TrailInterval1Click() {
    constexpr int MostSteps = 1000000;
    const std::optional<int> steps =
        prompts_.AskCount(this, tr("Trail Interval"), tr("Steps from one point of a trail to the next:"),
                          static_cast<int>(trails_.Interval()), 1, MostSteps);
    if (steps) trails_.SetInterval(*steps);
}

void TMainForm::SavePicture1Click() {
    const QString path = prompts_.ExportFileName(this, PngFileType(tr("Save Picture")));
    if (path.isEmpty() || !OutputAllowed(this, prompts_, this, path, OutputKind::Picture)) return;
    const QImage picture = ShownImage().copy(0, 0, Picture->width(), Picture->height());
    Reported(prompts_, this, WritePngFile(picture, path));
}

const QImage& TMainForm::ShownImage() {
    const QImage& drawing = canvas_.Image();
    const bool marked = !Sim.SpiralMode && !selection_.empty();
    if (!TrailsShown() && !marked) return drawing;
    if (shownCanvas_.Image().size() != drawing.size()) shownCanvas_.Resize(drawing.width(), drawing.height());
    ClearPicture(shownCanvas_, DrawingArea{drawing.width(), drawing.height()});
    if (TrailsShown()) DrawTrails(trails_, Sim, View, shownCanvas_, Sim.StepCount);
    shownCanvas_.LayOver(drawing);
    // The marks of the chosen mivons lie over everything.
    if (marked) {
        if (Arrange1->isChecked()) DrawVelocityArrows(View, Sim, selection_, arrowTime_.value_or(1), shownCanvas_);
        DrawSelectionRings(View, Sim, selection_, shownCanvas_);
    }
    return shownCanvas_.Image();
}
