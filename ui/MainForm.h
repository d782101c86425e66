#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QMainWindow>
#include <QSize>
#include <QString>

#include "core/ConfigurationSnapshot.h"
#include "core/Extended.h"
#include "core/Inspector.h"
#include "core/Laws.h"
#include "core/RunHistory.h"
#include "core/ThreadedAccelerations.h"
#include "persistence/OutputWriter.h"
#include "ui/CommentaryText.h"
#include "ui/ImageCanvas.h"
#include "ui/OutputGuard.h"
#include "ui/UndoEntries.h"
#include "ui_MainForm.h"
#include "view/SceneDrawing.h"
#include "view/Trails.h"
#include "view/ViewCommands.h"

class QDialog;
class QTimer;
class QUndoStack;
class QUndoView;

class EscapePressesStop;
class ListingModel;
class Prompts;
class TGenerateFigureDlg;
class TPlotsWindow;
class TimelineBar;

// The main window. Handlers work on the process-wide Sim and View. Its controls, menus and their
// actions are those of its form (ui/MainForm.ui), under their names.
class TMainForm : public QMainWindow, public Ui::MainForm, public OutputGuard {
    Q_OBJECT
public:
    // A configuration named on the command line is opened at start-up in place of the one the
    // start file names; the start file itself is neither read nor written then.
    TMainForm(Prompts& prompts, QString startFilePath, QString namedConfiguration = {}, QWidget* parent = nullptr);
    ~TMainForm() override;

    // The editor dialog and the about box, created after the main window.
    void AttachDialogs(QDialog* editDlg, QDialog* aboutBox);

    // Listing: records the state for the grid; the grid shows it at once, or during a run at the
    // display's rate and when the run stops.
    void RefreshListing();
    // Text of grid cell (col, row) as the grid shows it; row 0 and column 0 are the fixed headers.
    QString ListingCellText(int col, int row) const;

    // Drawing into the window's image; each shows the result.
    DrawingArea Area() const;
    Scene MakeScene();
    void DrawMivonsNow();
    void DrawSpiralNow();
    void RedrawViewNow();
    const QImage& Image() const { return canvas_.Image(); }
    // The picture as the window shows it: the drawing, with the trails beneath it when they are on.
    const QImage& ShownImage();
    ImageCanvas& Canvas() { return canvas_; }

    LawKind SelectedLaw() const;
    bool Running() const { return runDepth_ > 0; }

    Prompts& Ask() { return prompts_; }
    const std::string& StartFilePath() const { return startFilePath_; }

    // Ends the program as closing the window does, with no one to ask: open dialogs are
    // cancelled, a run stops after its step, a recording is finished under its name, and unsaved
    // edits and commentary are let go. For a termination signal.
    void EndBySignal(int signal);

    // Why an output may not go to path (see OutputGuard).
    QString OutputClash(const QString& path, OutputKind kind) const override;

    // Handlers of this window.
    void FormCreate();
    void FormPaint();
    void FormResize();
    void GoClick();
    void TimerTimer();
    void MivonsTableDblClick();
    void EditDTExit();
    void LTimeDblClick();
    void Exit1Click();
    void TrackBarChange(int position);
    void ShowSpinClick();
    void ShowNumbersOfPointsClick();
    void MoveToCenterClick();

    // File, figure, help and commentary commands (ui/MainFormCommands.cpp).
    void New1Click();
    void Open1Click();
    void Save1Click();
    void Saveas1Click();
    void Mivons1Click();
    void Spiral1Click();
    void GenerateFigure1Click();
    void Help1Click();
    void RusHelpClick();
    void PolHelpClick();
    void About1Click();
    void Null00Click();
    void CommentChange();
    void CommentExit();

    // The timeline: its bar, going back along it and its files (ui/MainFormTimeline.cpp).
    void Timeline1Click();
    void TimelineStart1Click();
    void PreviousAnnihilation1Click();
    void StepBack1Click();
    void StepForward1Click();
    void NextAnnihilation1Click();
    void TimelineEnd1Click();
    void SaveTimelineAs1Click();
    // A law button was chosen.
    void LawClick();
    // Shows the exact state after `step` (held to the steps made): the picture, the listing, the
    // trails, the law buttons, the dt box, the bar and the plots' cursor follow it. During a run
    // the run stops first, and the step is shown once it has.
    void ShowStep(StepNumber step);
    // Shows the nearest checkpoint at or before `step` at once, as while the slider is dragged.
    void DragToStep(StepNumber step);
    // A change of the state goes on from the step shown: at an earlier step the steps after it
    // are set aside, as an undo entry that brings them back. The one place where going on from
    // an earlier step is decided.
    void ContinueFromShownStep();
    // The history of the configuration shown, and the bar that shows it.
    RunHistory& History() { return history_; }
    const RunHistory& History() const { return history_; }
    TimelineBar* Bar() const { return timelineBar_; }

    // Undo (ui/MainFormUndo.cpp).
    void Undo1Click();
    void Redo1Click();
    void UndoHistory1Click();
    QUndoStack* UndoStack() const { return undoStack_; }
    // The window that shows the undo history, once opened.
    QWidget* UndoHistoryWindow() const { return undoHistory_; }
    // Whether the configuration holds edits that its file does not: an edit, a figure or another
    // configuration since it was last read or written. Runs are not unsaved work.
    bool UnsavedEdits() const;
    // The configuration shown and the commentary memo, as an undo entry keeps them.
    ConfigurationSnapshot CurrentSnapshot() const;
    MemoState CurrentMemo() const;
    // What undo and redo do: put a configuration back, with the window following it; put the
    // memo back; bring a branch of the timeline back in place of the steps after its point
    // (false when it is gone; `branch` becomes the one set aside in turn); set the steps after a
    // step aside again; let a branch go.
    void PutConfiguration(const ConfigurationSnapshot& snapshot);
    void PutMemo(const MemoState& memo);
    bool BringBranchBack(std::optional<BranchId>& branch, StepNumber point);
    std::optional<BranchId> SetStepsAside(StepNumber point);
    void ForgetBranch(BranchId branch);

    // Plots, trails and pictures (ui/MainFormObservations.cpp).
    void Plots1Click();
    void Trails1Click();
    void TrailInterval1Click();
    void RecordTrajectory1Click();
    void SavePicture1Click();
    // The plots window once opened, and the trails.
    TPlotsWindow* Plots() const { return plots_; }
    const TrailHistory& Trails() const { return trails_; }
    // A trajectory is recorded: a frame every RecordInterval() steps of the runs.
    bool Recording() const { return recording_.IsOpen(); }
    StepNumber RecordInterval() const { return recordInterval_; }
    static constexpr StepNumber DefaultRecordInterval = 100;

    // Picking, the inspector and arranging by hand (ui/MainFormInspect.cpp).
    // The mivons chosen in the picture or the listing, in the order they were chosen.
    static constexpr std::size_t MaxSelected = 3;
    const std::vector<int>& Selection() const { return selection_; }
    // Chooses these slots (live ones, at most MaxSelected, the last ones kept): the rings, the
    // listing's rows and the inspector follow.
    void SelectSlots(std::vector<int> chosen);
    void ClearSelection() { SelectSlots({}); }
    // A left click without movement at (x, y) in the drawing area: a plain click chooses the
    // mivon there, or nothing over empty space; with Ctrl it adds the mivon, or takes it away.
    void PictureClick(int x, int y, bool adding);
    // A double-click on a mivon opens the editor as New does, at its slot.
    void PictureDoubleClick(int x, int y);
    // The tool tip over (x, y): the slot, A and B of the mivon there; empty over none.
    QString PictureToolTip(int x, int y) const;
    // The inspector's lines for the step shown, as its page shows them.
    std::vector<InspectorLine> InspectorLines() const;
    void InspectCopyClick();
    void Arrange1Click();
    // A left press at (x, y) in Arrange mode: true when it takes hold of a mivon, or of the tip of
    // a chosen mivon's velocity arrow (with Shift, of the velocity of the mivon there), and the
    // drag is then this window's, not the view's.
    bool ArrangeDragStart(int x, int y, bool velocity);
    void ArrangeDragMove(int x, int y);
    void ArrangeDragEnd(int x, int y);
    bool ArrangeDragging() const { return drag_.has_value(); }
    // The arrow time T: a velocity arrow runs to the point position + velocity * T.
    std::optional<Extended> ArrowTimeShown() const { return arrowTime_; }
    // The one road by which arranging changes the state: the slot's shown position and velocity,
    // synchronised so that the next run starts from them, as one change of the step shown (a
    // change point on the timeline) and one undo entry, named after what the drag held. At an
    // earlier step the run goes on from there. False when nothing changed: no such live mivon, or
    // a run.
    bool ArrangeMivon(int slot, const Vector3& position, const Vector3& velocity, bool isVelocity = false);

    // Window flags.
    bool ListVelocities = false;
    bool CommentChanged = false;
    QString HelpFileName;
    QDialog* EditDlg = nullptr;
    QDialog* AboutBox = nullptr;

    // Beside the form's controls: the "Show Images" submenu's own item, and the timer.
    QAction* Images = nullptr;
    QTimer* Timer = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    friend class PictureWidget;
    friend class WindowRunHooks;
    friend class BranchWatch;

    void ConnectHandlers();
    void LayOutPanel();
    void SetRunningLook(bool running);
    void ViewCommand(void (*command)(Scene&));
    void PresentImage();
    void PresentListing();
    void PresentTime();
    void PresentNow();
    void StepDone();
    // Another configuration has taken the place of the one shown: its steps count from 0 for the
    // run, the time label, the history, the plots, the trails and a recording, which ends here.
    void ConfigurationReplaced();
    // The undo stack, its keys and its watch on the timeline's branches; and their end, while the
    // history is still there.
    void SetUpUndo();
    void TearDownUndo();
    // Pushes an entry made by a handler, after the change it records.
    void PushEntry(UndoEntry* entry);
    // Pushes the entry of a change from `before` to the configuration shown now, when it changed.
    void PushChange(UndoEntry::Kind kind, const QString& text, const ConfigurationSnapshot& before,
                    ConfigurationEntry::MergeKey merge = ConfigurationEntry::NoMerge);
    // New and Open: the configuration and the memo before and now.
    void PushReplacement(const QString& text, const ConfigurationSnapshot& before, const MemoState& memoBefore);
    // The run in progress has its entry up to the step shown now; the run goes on as a new one.
    void CloseRunEntry();
    // The configuration in memory is now as its file holds it.
    void MarkSaved();
    // Entries whose branch memory let go, at either end of the stack, go.
    void DropGoneEntries();
    // The title with "*" while there are unsaved edits; the Edit menu's items as the stack stands.
    void PresentUndo();
    // Asks before unsaved edits or commentary are let go (close, New, Open): "Save changes to
    // NAME?" with Save, Discard and Cancel, one box for both. False when the command is to stop:
    // Cancel, or a save that did not happen.
    bool AskToSaveChanges();
    // Save's road for the configuration; false when nothing was written.
    bool SaveConfiguration();
    // A new history begins with the state shown now (none for the spiral image): the plots and
    // the trails start afresh, and a recording ends.
    void RestartHistory();
    // The state after a step: the history, the trails that are on and a recording.
    void ObserveStep();
    // The state shown was changed at the last step by something other than a step: the history
    // records it. A state that the history does not hold at that step (replaced behind its back)
    // begins a history of its own.
    void RecordStateChange();
    // Before a run: a state changed behind the history's back is recorded first.
    void MatchHistoryToState();
    // After the step shown changed along the history: the picture, the listing, the trails, the
    // law buttons, the dt box, the time label, the bar and the plots' cursor.
    void FollowShownStep(bool exact);
    // The bar, the moves' actions and the plots' cursor as the history stands.
    void PresentTimeline();
    // The plots' cursor at the step shown, or none without a history.
    void MarkShownStepOnPlots();
    // Selects the law button of this law, without it counting as a choice.
    void ShowLaw(LawKind law);
    // Measures the observables of steps that have none yet, a few at a time from the event loop.
    void MeasureObservablesLater();
    // Opens a timeline file: its last step is shown with the whole history to go back along.
    // False when it could not be read.
    bool OpenTimeline(const QString& path);
    // Open's road for a configuration file; false when it could not be read.
    bool OpenConfiguration(const QString& path);
    bool PlotsShown() const;
    // The plots take what changed since their last refresh, at most every PlotsInterval.
    void RefreshPlotsAtPace();
    // Asks for the file and the interval and writes the first frame; false when nothing is recorded.
    bool StartRecording();
    // Writes out the frames and puts the file in the target's place; says so if that fails.
    void EndRecording();
    // Ends a recording, if there is one, and unchecks its item: the state shown no longer follows
    // the run it recorded.
    void FinishRecording();
    bool TrailsShown() const;
    // The road of Mivons: the configuration the start file names, or the easy square. True when a
    // configuration was read from its file.
    bool ShowStartConfiguration();
    // Save As's road: ask for a name, write the configuration under it, then an edited commentary
    // beside it and the start file. False when nothing was written.
    bool SaveUnderChosenName();
    // The configuration in memory was read from, or written to, the file at path: the name, its
    // box and Save's target follow it. Save will not cut a file that holds more than one record.
    void NameConfigurationFile(const std::string& path, bool longerThanRecord = false);
    // The configuration in memory has no file of its own: ConfigName and FName, and Save asks.
    void NameFigure(const std::string& configName, const QString& shown);
    // After a record was loaded from a file longer than one record: says what was read.
    void TellLongerFile(const std::string& path, std::int64_t fileBytes);
    // The window after a configuration replaced the shown one: mivons, Go, step 0, picture,
    // listing and dt. The caller names the configuration.
    void ShowNewConfiguration();
    // Replaces the memo's text by the commentary beside ConfigName, when there is one.
    void LoadCommentary();
    // Whether the memo's text differs from the text last loaded from, or saved to, a commentary
    // file, or from its text at start-up.
    bool CommentaryUnsaved() const;
    // Writes the memo's text to the commentary beside ConfigName; a configuration without a file
    // of its own goes Save As's road, which saves the commentary with it. False, with the error
    // box shown, when it is not written.
    bool SaveCommentary();
    // The question "The text was changed. Save now?"; true for Yes.
    bool AskToSaveCommentary();
    // Asks whether to save a memo that holds unsaved text, before a command gives the commentary
    // another name (or the program ends); false when the command is to stop: Cancel, or Yes and
    // the commentary was not saved.
    bool OfferToSaveCommentary();
    // Shows this count in the time label at once, in place of any count waiting to be shown.
    void ShowTimeNow(std::int64_t count);
    int OuterWidth() const;
    int PanTop() const;
    // The listing's rows, the rings and the inspector after the selection changed.
    void SelectionChanged();
    // The listing's selected rows were changed by the user.
    void ListingSelectionChanged();
    // The inspector's page from the state shown; called whenever the picture is shown.
    void PresentInspector();
    // A drag in progress is let go: the mivon goes back to where it was.
    void CancelArrangeDrag();

    Prompts& prompts_;
    std::string startFilePath_;
    std::string namedConfiguration_;
    ImageCanvas canvas_;
    ListingModel* listing_ = nullptr;
    EscapePressesStop* escapeFilter_ = nullptr;
    TGenerateFigureDlg* generateFigureDlg_ = nullptr;
    TPlotsWindow* plots_ = nullptr;
    TimelineBar* timelineBar_ = nullptr;
    RunHistory history_{AutomaticThreadCount()};
    QTimer* measureTimer_ = nullptr;
    // A move along the timeline asked for during a run, made once the run has stopped.
    std::optional<StepNumber> pendingShow_;
    bool pendingShowExact_ = true;
    // The timeline file the history was read from, kept off every other output until another
    // configuration is shown.
    std::string openTimelineFile_;
    TrailHistory trails_;
    // The trails hold every sample of the steps up to this one that a run would have left them.
    StepNumber trailsUpTo_ = 0;
    // Each frame goes to the file at once, so that a failed write keeps every frame before it.
    OutputWriter recording_{true};
    StepNumber recordInterval_ = DefaultRecordInterval;
    // The drawing laid over the trails, when they are shown.
    ImageCanvas shownCanvas_;
    // The file the recording goes to, every link resolved.
    std::string recordingFile_;
    std::vector<int> selection_;
    bool syncingListing_ = false;
    std::optional<Extended> arrowTime_;
    // A drag of Arrange mode: the slot, whether it holds the velocity's tip or the mivon, where the
    // mouse took hold, and the values and arrow time before it.
    struct ArrangeDrag {
        int slot = 0;
        bool velocity = false;
        int fromX = 0, fromY = 0;
        Vector3 position, velocityBefore;
        Extended arrowTime = 1;
    };
    std::optional<ArrangeDrag> drag_;
    int runDepth_ = 0;
    bool closeRequested_ = false;
    // The unsaved work was asked about when a close was requested during a run.
    bool closeAsked_ = false;
    QUndoStack* undoStack_ = nullptr;
    QWidget* undoHistory_ = nullptr;
    QString plainTitle_;
    // The configuration where the run in progress began, for its entry.
    std::optional<ConfigurationSnapshot> runStart_;
    // Lets entries go whose branch the timeline dropped.
    std::unique_ptr<TimelineObserver> branchWatch_;
    bool endingBySignal_ = false;
    bool imageDirty_ = false;
    bool listingDirty_ = false;
    // The count the time label is to show, and whether it waits for the picture's pace or is to
    // be shown at the next step.
    std::int64_t timeCount_ = 0;
    bool timeDirty_ = false;
    bool timeAtNextStep_ = false;
    bool sizedToFrame_ = false;
    QSize outerSize_;
    QElapsedTimer pictureClock_;
    QElapsedTimer listingClock_;
    QElapsedTimer plotsClock_;
    // The memo's text as it is in its commentary file (or at start-up), that file, and the
    // encoding it came in, which a save keeps where it can.
    QString commentSavedText_;
    std::string commentSavedFile_;
    TextEncoding commentEncoding_ = TextEncoding::Utf8;
};
