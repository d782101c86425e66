#pragma once

#include <optional>
#include <string>

#include <QString>
#include <QUndoCommand>

#include "core/ConfigurationSnapshot.h"
#include "core/Timeline.h"
#include "ui/CommentaryText.h"

class TMainForm;

// The most entries the undo history keeps; the oldest go first.
inline constexpr int UndoLimit = 200;

// The commentary memo as a New or an Open found it and left it: its text, the text and file of
// its last load or save, their encoding, and whether it was changed since the memo was last left.
struct MemoState {
    QString text;
    QString savedText;
    std::string savedFile;
    TextEncoding encoding = TextEncoding::Utf8;
    bool changed = false;
};

// One entry of the undo history. The window makes the change, then pushes the entry, whose first
// redo therefore does nothing.
class UndoEntry : public QUndoCommand {
public:
    // An edit is unsaved work; a run can be made again exactly, and continuing from a step only
    // sets aside the steps after it. A replacement brings another configuration in (New, Open).
    enum class Kind { Edit, Replacement, Run, Continue };
    UndoEntry(TMainForm& form, Kind kind, const QString& text);
    Kind EntryKind() const { return kind_; }
    // Whether there was unsaved work before the entry was made.
    bool unsavedBefore = false;

protected:
    // True once, for the redo that QUndoStack::push makes.
    bool FirstRedo();
    TMainForm& form_;

private:
    Kind kind_;
    bool pushed_ = false;
};

// A change of the configuration shown: an editor's showing, zero velocities, a figure, the law,
// the dt, a run, New and Open. Undo and redo put the configuration before or after back.
class ConfigurationEntry : public UndoEntry {
public:
    // Entries of the same merge key that follow each other merge into one (-1: none).
    enum MergeKey { NoMerge = -1, LawMerge = 1, DtMerge = 2 };
    ConfigurationEntry(TMainForm& form, Kind kind, const QString& text, ConfigurationSnapshot before,
                       ConfigurationSnapshot after, MergeKey merge = NoMerge);
    // New and Open: the commentary memo goes back and forth with the configuration.
    void SetMemos(MemoState before, MemoState after);

    void undo() override;
    void redo() override;
    int id() const override { return merge_; }
    bool mergeWith(const QUndoCommand* other) override;

    const ConfigurationSnapshot& Before() const { return before_; }
    const ConfigurationSnapshot& After() const { return after_; }

private:
    ConfigurationSnapshot before_, after_;
    std::optional<MemoState> memoBefore_, memoAfter_;
    MergeKey merge_;
};

// Continuing from an earlier step: the steps after it were set aside as a branch of the timeline.
// Undo brings them back, redo sets them aside again. Once memory drops the branch the entry goes.
class ContinueEntry : public UndoEntry {
public:
    ContinueEntry(TMainForm& form, BranchId branch, StepNumber point);
    ~ContinueEntry() override;
    void undo() override;
    void redo() override;
    // The branch the entry holds while it is done: the steps set aside.
    std::optional<BranchId> HeldWhileDone() const { return done_ ? branch_ : std::nullopt; }

private:
    std::optional<BranchId> branch_;
    StepNumber point_;
    bool done_ = true;
};
