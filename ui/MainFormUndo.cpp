/*
 * Keeps the main window's undo stack in step with the simulation. A change takes a snapshot before
 * it, and PushChange, PushReplacement or CloseRunEntry pair it with CurrentSnapshot after it in a
 * ConfigurationEntry. PushEntry records whether the state before was unsaved, which UnsavedEdits
 * uses to set the title's '*'. PutConfiguration, PutMemo, BringBranchBack and SetStepsAside put
 * state back into Sim, the widgets and the history. BranchWatch marks ContinueEntry entries
 * obsolete when the timeline drops their branch, and DropGoneEntries removes them later. SetUpUndo
 * must run before any entry is pushed, and TearDownUndo must run before the history goes.
 */
#include "ui/MainForm.h"

#include <algorithm>
#include <utility>

#include <QDialog>
#include <QFileInfo>
#include <QSignalBlocker>
#include <QTimer>
#include <QUndoStack>
#include <QUndoView>
#include <QVBoxLayout>

#include "core/Global.h"
#include "core/NumberText.h"
#include "ui/NumberBoxes.h"
#include "ui/PathText.h"
#include "ui/PlotsWindow.h"
#include "ui/Prompts.h"
#include "ui/UndoEntries.h"
#include "view/Trails.h"

// The undo history of the main window: its entries, putting a configuration back, the clean state
// and the question before unsaved work is let go.

// Entries that hold a branch of the timeline go when memory drops the branch.
class BranchWatch : public TimelineObserver {
public:
    explicit BranchWatch(TMainForm& form) : form_(form) {}
    // Marks every ContinueEntry holding this branch as obsolete. The const_cast is needed because
    // command() only hands out const pointers.
    void BranchDropped(const Timeline&, BranchId branch) override {
        QUndoStack* stack = form_.undoStack_;
        // A null stack means teardown has begun or setup has not run, so there is nothing to mark.
        if (!stack) return;
        for (int i = 0; i < stack->count(); ++i) {
            const auto* entry = dynamic_cast<const ContinueEntry*>(stack->command(i));
            if (entry && entry->HeldWhileDone() == branch) const_cast<QUndoCommand*>(stack->command(i))->setObsolete(true);
        }
        // Not now: the timeline may be dropping it in the middle of an undo.
        QTimer::singleShot(0, &form_, [form = &form_] { form->DropGoneEntries(); });
    }

private:
    TMainForm& form_;
};

void TMainForm::SetUpUndo() {
    undoStack_ = new QUndoStack(this);
    undoStack_->setUndoLimit(UndoLimit);
    // The title is taken before any '*' is added, so PresentUndo can add the mark or leave it off.
    plainTitle_ = windowTitle();
    // The keys of every desktop program.
    Undo1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    Redo1->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    branchWatch_ = std::make_unique<BranchWatch>(*this);
    history_.History().AddObserver(branchWatch_.get());
}

void TMainForm::TearDownUndo() {
    // The entries let their branches go while the history is still there, and no one watches.
    history_.History().RemoveObserver(branchWatch_.get());
    // Disconnecting first means no signal from the stack reaches the form during teardown.
    // std::exchange leaves undoStack_ null for BranchWatch to see.
    undoStack_->disconnect(this);
    delete std::exchange(undoStack_, nullptr);
}

void TMainForm::Undo1Click() {
    if (Running()) return;
    // Dropping obsolete entries on both sides makes the move land on a live entry. The second pass
    // removes any obsolete entry the move has just exposed.
    DropGoneEntries();
    undoStack_->undo();
    DropGoneEntries();
}

void TMainForm::Redo1Click() {
    if (Running()) return;
    DropGoneEntries();
    undoStack_->redo();
    DropGoneEntries();
}

void TMainForm::UndoHistory1Click() {
    // The dialog is made once and kept in undoHistory_. Later clicks only show it and bring it to
    // the front.
    if (!undoHistory_) {
        auto* window = new QDialog(this);
        window->setObjectName(QStringLiteral("UndoHistory"));
        window->setWindowTitle(QStringLiteral("Undo History"));
        window->setModal(false);
        auto* layout = new QVBoxLayout(window);
        auto* view = new QUndoView(undoStack_, window);
        view->setObjectName(QStringLiteral("UndoView"));
        // The empty label names the state at the bottom of the stack, before any entry.
        view->setEmptyLabel(QStringLiteral("<as opened>"));
        layout->addWidget(view);
        // Its keys work there too.
        window->addActions({Undo1, Redo1});
        window->resize(280, 360);
        undoHistory_ = window;
        undoHistory_->setEnabled(!Running());
    }
    undoHistory_->show();
    undoHistory_->raise();
    undoHistory_->activateWindow();
}

void TMainForm::DropGoneEntries() {
    // An obsolete entry goes without being undone or redone (QUndoStack deletes it when it
    // reaches it).
    while (undoStack_->index() > 0 && undoStack_->command(undoStack_->index() - 1)->isObsolete()) undoStack_->undo();
    while (undoStack_->index() < undoStack_->count() && undoStack_->command(undoStack_->index())->isObsolete())
        undoStack_->redo();
}

void TMainForm::PresentUndo() {
    const bool unsaved = UnsavedEdits();
    setWindowTitle(unsaved ? plainTitle_ + QLatin1Char('*') : plainTitle_);
    const bool running = Running();
    // Undo and redo are off during a run. Their texts name the entry they would undo or redo,
    // taken from undoText.
    Undo1->setEnabled(!running && undoStack_->canUndo());
    Redo1->setEnabled(!running && undoStack_->canRedo());
    Undo1->setText(undoStack_->canUndo() ? QStringLiteral("Undo %1").arg(undoStack_->undoText()) : QStringLiteral("Undo"));
    Redo1->setText(undoStack_->canRedo() ? QStringLiteral("Redo %1").arg(undoStack_->redoText()) : QStringLiteral("Redo"));
    // The history is read-only while a run goes on.
    if (undoHistory_) undoHistory_->setEnabled(!running);
}

// ---------------------------------------------------------------------------------------------
// Unsaved work

bool TMainForm::UnsavedEdits() const {
    const int index = undoStack_->index(), clean = undoStack_->cleanIndex();
    const auto entryAt = [this](int i) { return static_cast<const UndoEntry*>(undoStack_->command(i)); };
    // Undone past the clean state: what lies between is what the file holds and memory does not.
    if (clean >= 0 && index < clean) {
        // The memory state is the one before entry index. Scanning upward, the first Edit means
        // memory lacks a saved edit. A Replacement reached first decides by its own unsavedBefore,
        // and Run or Continue entries count for nothing. For example, with clean 3, index 1 and
        // entries 1 Run, 2 Edit, the result is true.
        for (int i = index; i < clean; ++i) {
            const UndoEntry* entry = entryAt(i);
            if (entry->EntryKind() == UndoEntry::Kind::Edit) return true;
            if (entry->EntryKind() == UndoEntry::Kind::Replacement) return entry->unsavedBefore;
        }
        return false;
    }
    // This walks down from the newest entry done. Reaching the clean point first means saved; an
    // Edit or Replacement done after it means unsaved.
    for (int i = index - 1; i >= 0; --i) {
        if (i + 1 == clean) return false;
        const UndoEntry::Kind kind = entryAt(i)->EntryKind();
        if (kind == UndoEntry::Kind::Edit || kind == UndoEntry::Kind::Replacement) return true;
    }
    // Here clean is 0 or negative, since a positive clean would already have returned false in the
    // loop. With clean negative, the bottom entry's unsavedBefore decides, or the stack's own
    // clean flag if the stack is empty.
    if (clean == 0) return false;
    return undoStack_->count() > 0 ? entryAt(0)->unsavedBefore : !undoStack_->isClean();
}

void TMainForm::MarkSaved() {
    // setClean fixes the clean index at the current index, so PresentUndo drops the '*'.
    undoStack_->setClean();
    PresentUndo();
}

bool TMainForm::AskToSaveChanges() {
    // With no unsaved configuration edits, only the commentary is offered for saving.
    if (!UnsavedEdits()) return OfferToSaveCommentary();
    const bool note = CommentaryUnsaved();
    // If the configuration has a file, the question names that file without its directory;
    // otherwise it uses the text of the name box.
    const QString name = Sim.ConfigNameHasFile ? QFileInfo(PathText(Sim.ConfigName)).fileName() : FName->text();
    QString question = QStringLiteral("Save changes to %1?").arg(name);
    if (note) question += QStringLiteral(" The commentary was changed too.");
    return GoOnAfter(prompts_.AskSaveChanges(this, QStringLiteral("Confirm"), question), [this] {
        // Save As's road saves an edited commentary with the configuration.
        if (!SaveConfiguration()) return false;
        if (CommentaryUnsaved() && !SaveCommentary()) return false;
        // The commentary flag is cleared only after both saves have succeeded.
        CommentChanged = false;
        return true;
    });
}

// ---------------------------------------------------------------------------------------------
// Entries

ConfigurationSnapshot TMainForm::CurrentSnapshot() const {
    // The timeline's checkpoint of the step shown, when it holds this state, is shared.
    CheckpointPtr shared;
    if (history_.Active()) {
        shared = history_.History().CheckpointAtOrBefore(Sim.StepCount);
        // A checkpoint from an earlier step describes another state. For example, with StepCount
        // 120 and the nearest checkpoint at 100, nothing is shared and the snapshot holds its own
        // state.
        if (shared && shared->step != Sim.StepCount) shared.reset();
    }
    ConfigurationSnapshot snapshot = TakeSnapshot(Sim, SelectedLaw(), shared);
    // The boxes' texts are kept as typed, so PutConfiguration can put them back exactly.
    snapshot.nameShown = FName->text().toStdString();
    snapshot.dtShown = EditDT->text().toStdString();
    return snapshot;
}

MemoState TMainForm::CurrentMemo() const {
    return MemoState{Comment->toPlainText(), commentSavedText_, commentSavedFile_, commentEncoding_, CommentChanged};
}

void TMainForm::PushEntry(UndoEntry* entry) {
    // unsavedBefore is read before the push, because afterwards the index has moved and the answer
    // would include this entry.
    entry->unsavedBefore = UnsavedEdits();
    undoStack_->push(entry);
    // A run goes on past the entry as a run of its own.
    if (Running()) runStart_ = CurrentSnapshot();
    DropGoneEntries();
    PresentUndo();
}

void TMainForm::PushChange(UndoEntry::Kind kind, const QString& text, const ConfigurationSnapshot& before,
                           ConfigurationEntry::MergeKey merge) {
    ConfigurationSnapshot after = CurrentSnapshot();
    // An action that changed nothing leaves no entry.
    if (SameSnapshot(before, after)) return;
    // QUndoStack merges no change into the entry before a save.
    PushEntry(new ConfigurationEntry(*this, kind, text, before, std::move(after), merge));
}

// A replacement is pushed even when the states match. It carries the commentary before and after,
// so undoing it brings the commentary back as well.
void TMainForm::PushReplacement(const QString& text, const ConfigurationSnapshot& before, const MemoState& memoBefore) {
    auto* entry = new ConfigurationEntry(*this, UndoEntry::Kind::Replacement, text, before, CurrentSnapshot());
    entry->SetMemos(memoBefore, CurrentMemo());
    PushEntry(entry);
}

void TMainForm::CloseRunEntry() {
    if (!runStart_) return;
    // runStart_ is cleared even when the run changed nothing. For example, a run from step 0 to
    // step 500 becomes "Run steps 0–500".
    const ConfigurationSnapshot start = *std::exchange(runStart_, std::nullopt);
    ConfigurationSnapshot end = CurrentSnapshot();
    if (SameSnapshot(start, end)) return;
    const QString text = QStringLiteral("Run steps %1\u2013%2").arg(start.state->step).arg(end.state->step);
    auto* entry = new ConfigurationEntry(*this, UndoEntry::Kind::Run, text, start, std::move(end));
    entry->unsavedBefore = UnsavedEdits();
    // The push is made directly, not through PushEntry, so runStart_ is not taken again at the end
    // of the run.
    undoStack_->push(entry);
    PresentUndo();
}

// ---------------------------------------------------------------------------------------------
// Undo and redo

void TMainForm::PutConfiguration(const ConfigurationSnapshot& snapshot) {
    // A recording follows one configuration, so it ends before any other is put in.
    FinishRecording();
    Sim.ConfigName = snapshot.configName;
    Sim.ConfigNameHasFile = snapshot.configNameHasFile;
    Sim.ConfigFileLonger = snapshot.configFileLonger;
    FName->setText(QString::fromStdString(snapshot.nameShown));
    Sim.SpiralMode = snapshot.spiralMode;
    Go->setEnabled(!snapshot.spiralMode);
    Null00->setEnabled(!snapshot.spiralMode && !Running());
    // The spiral image has no history or trails. It is put back straight from its checkpoint and
    // returns before FollowShownStep, which reads the history.
    if (snapshot.spiralMode) {
        RestoreCheckpoint(*snapshot.state, Sim);
        ShowLaw(snapshot.state->law);
        if (history_.Active()) {
            openTimelineFile_.clear();
            trails_.Clear();
            history_.Stop();
        }
        trailsUpTo_ = Sim.StepCount;
        if (plots_) plots_->SetCursorStep(std::nullopt);
        DrawSpiralNow();
        PresentTimeline();
        // This comes after any call that writes Sim.Dt into the box, so the text as typed is what
        // stays.
        EditDT->setText(QString::fromStdString(snapshot.dtShown));
        return;
    }
    // A Restarted history begins at this state, so the trails and the opened timeline file start
    // over with it.
    if (history_.Restore(*snapshot.state, Sim) == RunHistory::Restored::Restarted) {
        openTimelineFile_.clear();
        trails_.Clear();
        if (TrailsShown()) trails_.RecordNow(Sim);
        trailsUpTo_ = Sim.StepCount;
    }
    // The time label follows as it does along the timeline.
    FollowShownStep(true);
    EditDT->setText(QString::fromStdString(snapshot.dtShown));
    MeasureObservablesLater();
}

void TMainForm::PutMemo(const MemoState& memo) {
    {
        // The blocker stops putting the text back from firing Comment's signals. setPlainText is
        // skipped when the text already matches.
        const QSignalBlocker quiet(Comment);
        if (Comment->toPlainText() != memo.text) Comment->setPlainText(memo.text);
    }
    commentSavedText_ = memo.savedText;
    commentSavedFile_ = memo.savedFile;
    commentEncoding_ = memo.encoding;
    CommentChanged = memo.changed;
}

bool TMainForm::BringBranchBack(std::optional<BranchId>& branch, StepNumber point) {
    // branch must hold a value. If the swap fails, nothing changes. Otherwise branch is replaced
    // with the id of the steps now set aside, so the entry can swap them back next time.
    const std::optional<RunHistory::Swapped> swapped = history_.SwapBranch(*branch);
    if (!swapped) return false;
    branch = swapped->kept;
    history_.Show(point, Sim);
    FollowShownStep(true);
    MeasureObservablesLater();
    return true;
}

std::optional<BranchId> TMainForm::SetStepsAside(StepNumber point) {
    const std::optional<BranchId> branch = history_.DiscardAfter(point);
    // The point may lie past the last step that remains, so the step shown is clamped to Last. The
    // trails are cut to match.
    history_.Show(std::min(point, history_.Last()), Sim);
    trails_.CutAfter(history_.Shown());
    trailsUpTo_ = std::min(trailsUpTo_, history_.Shown());
    FollowShownStep(true);
    return branch;
}

void TMainForm::ForgetBranch(BranchId branch) { history_.History().ForgetBranch(branch); }
