/*
 * Entries for a QUndoStack that undo and redo changes the window has already made. Each entry
 * skips its first redo, the one push makes, so that the change is not applied twice. Configuration
 * entries put a stored snapshot back, and the memo too when memos were set. Consecutive entries
 * with the same merge key fold into one. Continue entries keep a timeline branch alive between
 * undo and redo, and let the form forget it when they are destroyed.
 */
#include "ui/UndoEntries.h"

#include <utility>

#include "ui/MainForm.h"

UndoEntry::UndoEntry(TMainForm& form, Kind kind, const QString& text) : form_(form), kind_(kind) { setText(text); }

bool UndoEntry::FirstRedo() {
    // pushed_ starts false, so only the first call returns true; every later redo really applies
    // the change.
    if (pushed_) return false;
    pushed_ = true;
    return true;
}

// ---------------------------------------------------------------------------------------------

ConfigurationEntry::ConfigurationEntry(TMainForm& form, Kind kind, const QString& text, ConfigurationSnapshot before,
                                       ConfigurationSnapshot after, MergeKey merge)
    : UndoEntry(form, kind, text), before_(std::move(before)), after_(std::move(after)), merge_(merge) {}

void ConfigurationEntry::SetMemos(MemoState before, MemoState after) {
    memoBefore_ = std::move(before);
    memoAfter_ = std::move(after);
}

void ConfigurationEntry::undo() {
    form_.PutConfiguration(before_);
    if (memoBefore_) form_.PutMemo(*memoBefore_);
}

void ConfigurationEntry::redo() {
    if (FirstRedo()) return;
    form_.PutConfiguration(after_);
    if (memoAfter_) form_.PutMemo(*memoAfter_);
}

bool ConfigurationEntry::mergeWith(const QUndoCommand* other) {
    const auto* next = dynamic_cast<const ConfigurationEntry*>(other);
    // id() already returns merge_, so the stack only offers entries with a matching id; this line
    // also refuses NoMerge and entries of other classes.
    if (merge_ == NoMerge || !next || next->merge_ != merge_) return false;
    // Only after_ is taken, so before_ stays the state before the first merged entry: dt edits
    // 0.1→0.2 and 0.2→0.3 become one entry from 0.1 to 0.3.
    after_ = next->after_;
    setText(next->text());
    // Back where it began: nothing is left to undo.
    if (SameSnapshot(before_, after_)) setObsolete(true);
    return true;
}

// ---------------------------------------------------------------------------------------------

ContinueEntry::ContinueEntry(TMainForm& form, BranchId branch, StepNumber point)
    : UndoEntry(form, Kind::Continue, QStringLiteral("Continue from step %1").arg(point)), branch_(branch), point_(point) {}

ContinueEntry::~ContinueEntry() {
    if (branch_) form_.ForgetBranch(*branch_);
}

void ContinueEntry::undo() {
    done_ = false;
    // When the form cannot bring the branch back, it is dropped. Redo then sets the steps aside
    // afresh, and the destructor has nothing to forget.
    if (branch_ && !form_.BringBranchBack(branch_, point_)) branch_.reset();
}

void ContinueEntry::redo() {
    if (FirstRedo()) return;
    done_ = true;
    // The steps after the point were kept as a branch of their own when the others came back;
    // if memory could not keep them, they are set aside afresh.
    if (!branch_ || !form_.BringBranchBack(branch_, point_)) branch_ = form_.SetStepsAside(point_);
}
